/*
 * Tests how the service side, a TBroadMessageHandler holding registered TBroadMessage objects,
 * publishes console lines and worker status rows into named shared-memory slots, and how the
 * manager side, TSharedMemoryServer and TInstanceInfoHandler, reads them. Several tests fork: the
 * child plays the service and the parent the manager, and pipes order their steps so the parent
 * reads only after a publication and the child publishes again only after a take. A slot holds one
 * text until it is taken. Status text is CRLF-separated rows of ';'-separated fields, published in
 * windows of at most 80 rows. The fixture gives every process and test its own slot-name prefix.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/StringUtil.h"
#include "platform/SharedMemory.h"
#include "serverconf/BroadMessage.h"
#include "serverconf/BroadMessageHandler.h"
#include "serverconf/InstanceInfoHandler.h"
#include "serverconf/MessageDemonService.h"
#include "serverconf/SharedMemoryClient.h"
#include "serverconf/SharedMemoryServer.h"
#include "serverconf/StatusSlotNames.h"

namespace scr {
namespace {

using H = TBroadMessageHandler;

// A one-way signal between the two processes of a test.
class Pipe {
 public:
  // Both pipes are made before the fork, so parent and child each hold both ends. If pipe fails
  // the descriptors become -1; Wait's read then fails and returns false, which the tests check.
  Pipe() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  // Each Signal writes one byte and each Wait blocks until it reads one, so signals pair one to
  // one with waits.
  void Signal() const {
    const char c = 1;
    (void)!write(fds_[1], &c, 1);
  }
  bool Wait() const {
    char c = 0;
    return read(fds_[0], &c, 1) == 1;
  }

 private:
  int fds_[2];
};

// Runs body in a child process (the service's side) and returns its exit code.
class Child {
 public:
  // The child runs body and leaves with _exit, which skips atexit handlers and stdio flushing, so
  // the forked copy of the test runner does not run gtest's teardown or report results twice. Only
  // the low 8 bits of the return value reach the parent.
  explicit Child(const std::function<int()>& body) {
    pid_ = fork();
    if (pid_ == 0) _exit(body());
  }
  // Returns -1 when fork failed or waitpid fails, -2 when the child ended by a signal such as a
  // crash, and otherwise the child's exit code, which the tests use to carry their checks.
  int Join() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  }

 private:
  pid_t pid_ = -1;
};

class StatusSharingTest : public ::testing::Test {
 protected:
  // The prefix combines the process id and the test name, so concurrent runs and the tests of one
  // run use different slot names.
  void SetUp() override {
    // Slots of this test only: other runs on the machine use other names.
    const std::string prefix = "scrtest" + std::to_string(getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                               "_";
    setenv(SharedMemory::kPrefixVariable, prefix.c_str(), 1);
  }
  void TearDown() override { unsetenv(SharedMemory::kPrefixVariable); }
};

// A text ending in CRLF splits into one empty last element, which is dropped: "a\r\nb\r\n" gives
// {"a", "b"}. Only that last empty element is removed.
std::vector<std::string> Lines(const std::string& text) {
  auto lines = Split(text, "\r\n");
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The message is registered under two names; both spellings passed to FindMessage find it. The
// blank line is not queued, so after one PublishLines the exit code, the number of lines still
// queued, is 0. TakeText empties the slot, so ReadText then gives "".
TEST_F(StatusSharingTest, AConsoleLineCrossesToTheManager) {
  TSharedMemoryServer console;
  console.OpenOrCreate(H::kMainSlotName);
  Child service([] {
    H handler;
    auto main = std::make_shared<TBroadMessage>(H::kMainMessageName);
    handler.RegisterMessage(H::kMainMessageName, main);
    handler.RegisterMessage(H::kMainAlias, main);
    handler.FindMessage("__CDSMAIN")->PostLine("获取服务配置参数...");
    handler.FindMessage("__cdsmain")->PostLine("   ");  // blank: not queued
    handler.PublishLines();
    return static_cast<int>(main->QueuedLines());
  });
  EXPECT_EQ(service.Join(), 0);
  EXPECT_EQ(console.TakeText(), "获取服务配置参数...");
  EXPECT_EQ(console.ReadText(), "");
}

// Registered twice, the main message is handled twice per PublishLines pass, yet "second" stays
// queued because "first" still fills the slot. Exit code 10 marks a second line that went out or
// was lost; after the parent takes "first" and signals, the next pass sends "second" and leaves
// the queue empty.
TEST_F(StatusSharingTest, AFullSlotIsNotOverwritten) {
  TSharedMemoryServer console;
  console.OpenOrCreate(H::kMainSlotName);
  Pipe published, taken;
  Child service([&] {
    H handler;
    auto main = std::make_shared<TBroadMessage>(H::kMainMessageName);
    handler.RegisterMessage(H::kMainMessageName, main);
    handler.RegisterMessage(H::kMainAlias, main);  // handled twice per pass
    main->PostLine("first");
    main->PostLine("second");
    handler.PublishLines();
    if (main->QueuedLines() != 1) return 10;  // the second waits for the slot
    published.Signal();
    if (!taken.Wait()) return 11;
    handler.PublishLines();
    return static_cast<int>(main->QueuedLines());
  });
  ASSERT_TRUE(published.Wait());
  EXPECT_EQ(console.TakeText(), "first");
  taken.Signal();
  EXPECT_EQ(service.Join(), 0);
  EXPECT_EQ(console.TakeText(), "second");
}

// Windows of 80 rows over 200 workers give 0-79, 80-159, the remaining 160-199, then 0-79 again,
// and the manager's row count grows 80, 160, 200 and stays there. On the fifth publication 80-159
// goes out and 160-199 is dropped because the parent has not yet taken it, so the sixth, after the
// take, is 0-79.
TEST_F(StatusSharingTest, TheEightyRowWindowWalks) {
  TInstanceInfoHandler manager;
  manager.Open(H::kStatusSlotName);
  // ReadText reads without taking, so the manager's RefreshRows after it still finds the text.
  TSharedMemoryServer peek;  // a second view of the status slot
  peek.OpenOrCreate(H::kStatusSlotName);
  Pipe published, taken;
  constexpr int kWorkers = 200;
  Child service([&] {
    H handler;
    for (int i = 0; i < kWorkers; ++i) {
      auto worker = std::make_shared<TBroadMessage>(std::to_string(i));
      // Odd workers are busy, so row 7 below has state 1 and row 8 state 0.
      if (i % 2 == 1) worker->MarkBusy();
      worker->SetInstance("sales");
      worker->SetIdleLimit(300000);
      handler.RegisterMessage(std::to_string(i), worker);
    }
    for (int pass = 0; pass < 4; ++pass) {
      handler.PublishStatus();
      published.Signal();
      if (!taken.Wait()) return 10;
    }
    // the manager is slow: the second text is dropped, the window advances anyway
    handler.PublishStatus();
    handler.PublishStatus();
    published.Signal();
    if (!taken.Wait()) return 11;
    handler.PublishStatus();
    published.Signal();
    return 0;
  });

  const std::pair<int, int> expected[] = {{0, 79}, {80, 159}, {160, 199},
                                          {0, 79}, {80, 159}, {0, 79}};
  const int rowsAfter[] = {80, 160, 200, 200, 200, 200};
  for (int pass = 0; pass < 6; ++pass) {
    ASSERT_TRUE(published.Wait()) << pass;
    const auto lines = Lines(peek.ReadText());
    const auto [first, last] = expected[pass];
    ASSERT_EQ(static_cast<int>(lines.size()), last - first + 1) << pass;
    EXPECT_TRUE(lines.front().starts_with(std::to_string(first) + ";")) << lines.front();
    EXPECT_TRUE(lines.back().starts_with(std::to_string(last) + ";")) << lines.back();
    // RefreshRows takes the text and returns true only when there was one, so the second call
    // returns false.
    EXPECT_TRUE(manager.RefreshRows());
    EXPECT_EQ(manager.Count(), rowsAfter[pass]) << pass;
    EXPECT_FALSE(manager.RefreshRows());  // taken: nothing new
    // The child's last publication expects no answer, so the sixth pass signals nothing.
    if (pass < 5) taken.Signal();
  }
  EXPECT_EQ(service.Join(), 0);
  const TInstanceInfo* row = manager.Find("7");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->state, 1);
  // Five characters fit an "HH:MM" time text.
  EXPECT_EQ(row->startTime.size(), 5u);
  EXPECT_EQ(row->requestCount, "0");
  EXPECT_EQ(row->instance, "sales");
  EXPECT_EQ(row->idleLimit, "300000");
  EXPECT_EQ(manager.Find("8")->state, 0);
  // Rows keep the order in which they first arrived, so row 0 is worker "0".
  EXPECT_EQ(manager.At(0)->name, "0");
}

// With about 64 busy workers and a long Chinese instance name, 80 rows no longer fit
// into one slot: every publication holds whole rows only and the windows still
// reach every worker.
TEST_F(StatusSharingTest, RowsAreNeverCut) {
  const std::string instance = "华东区销售订单数据仓库测试实例";  // 15 characters
  TInstanceInfoHandler manager;
  manager.Open(H::kStatusSlotName);
  TSharedMemoryServer peek;
  peek.OpenOrCreate(H::kStatusSlotName);
  H handler;
  constexpr int kWorkers = 100;
  for (int i = 0; i < kWorkers; ++i) {
    auto worker = std::make_shared<TBroadMessage>(std::to_string(i));
    worker->MarkBusy();
    worker->SetRequestCount(1000 + i);
    worker->SetInstance(instance);
    worker->SetIdleLimit(300000);
    handler.RegisterMessage(std::to_string(i), worker);
  }
  int next = 0;
  for (int pass = 0; pass < 4; ++pass) {
    handler.PublishStatus();
    const std::string text = peek.ReadText();
    // A trailing CRLF shows the text ends with a whole row.
    ASSERT_TRUE(text.ends_with("\r\n")) << pass;
    const auto lines = Lines(text);
    ASSERT_LT(lines.size(), 80u);
    for (const auto& line : lines) {
      const auto fields = Split(line, ";");
      ASSERT_EQ(fields.size(), 7u) << line;
      // Worker indices continue from pass to pass and wrap at 100, so the windows cover every
      // worker without a gap or repeat.
      EXPECT_EQ(fields[0], std::to_string(next)) << pass;
      EXPECT_EQ(fields[4], std::to_string(1000 + next));
      EXPECT_EQ(fields[5], instance);
      next = (next + 1) % kWorkers;
    }
    const auto [first, last] = handler.LastWindow();
    // LastWindow's last index may run past the final worker, so it is clamped to 99 before being
    // compared with the number of rows sent.
    EXPECT_EQ(std::min(last, kWorkers - 1) - first + 1, static_cast<int>(lines.size()));
    // Taking the text each pass leaves the slot free for the next PublishStatus.
    EXPECT_TRUE(manager.RefreshRows());
  }
  ASSERT_EQ(manager.Count(), kWorkers);
  for (int i = 0; i < kWorkers; ++i) {
    const TInstanceInfo* row = manager.At(i);
    EXPECT_EQ(row->name, std::to_string(i));
    EXPECT_EQ(row->state, 1);
    EXPECT_EQ(row->instance, instance);
    EXPECT_EQ(row->idleLimit, "300000");
  }
}

// Distinct folders give distinct nine-character identities, and the status and console names built
// from them differ too. A trailing slash, a detour through "x/.." and a symbolic link resolve to
// the same slots. The console and line names are the identity followed by the handler's fixed
// names, and a default StatusSlotNames keeps the plain status name used by the other tests.
TEST(StatusSlotNamesTest, EveryServiceFolderHasItsOwnSlots) {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("scr_slots_" + std::to_string(getpid()));
  fs::create_directories(base / "a" / "bin");
  fs::create_directories(base / "b" / "bin");
  fs::create_symlink(base / "a", base / "link");
  const auto a = StatusSlotNames::ForServicePath((base / "a" / "bin").string());
  const auto b = StatusSlotNames::ForServicePath((base / "b" / "bin").string());
  EXPECT_EQ(a.Identity().size(), 9u);
  EXPECT_NE(a.Identity(), b.Identity());
  EXPECT_NE(a.Status(), b.Status());
  EXPECT_NE(a.Console(), b.Console());
  // The same folder under other spellings is the same service.
  for (const fs::path& same :
       {base / "a" / "bin" / "", base / "a" / "x" / ".." / "bin", base / "link" / "bin"})
    EXPECT_EQ(StatusSlotNames::ForServicePath(same.string()).Status(), a.Status()) << same;
  EXPECT_EQ(a.Console(), a.Identity() + H::kMainSlotName);
  EXPECT_EQ(a.Line("3"), a.Identity() + H::kLineSlotPrefix + "3");
  EXPECT_EQ(StatusSlotNames().Status(), H::kStatusSlotName);
  fs::remove_all(base);
}

// Two services in one machine, each with its manager: rows and lines stay apart.
TEST_F(StatusSharingTest, TwoServicesKeepToTheirOwnSlots) {
  const StatusSlotNames names[] = {StatusSlotNames::ForServicePath("/srv/one/bin"),
                                   StatusSlotNames::ForServicePath("/srv/two/bin")};
  TInstanceInfoHandler managers[2];
  TSharedMemoryServer consoles[2];
  H services[2];
  std::shared_ptr<TBroadMessage> mains[2];
  for (int i = 0; i < 2; ++i) {
    managers[i].Open(names[i].Status());
    consoles[i].OpenOrCreate(names[i].Console());
    services[i].SetSlotNames(names[i]);
    mains[i] = std::make_shared<TBroadMessage>(H::kMainMessageName);
    services[i].RegisterMessage(H::kMainMessageName, mains[i]);
    auto worker = std::make_shared<TBroadMessage>("0");
    worker->MarkBusy();
    worker->SetInstance(i == 0 ? "one" : "two");
    services[i].RegisterMessage("0", worker);
    mains[i]->PostLine(i == 0 ? "service one" : "service two");
    services[i].PublishLines();
    services[i].PublishStatus();
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(consoles[i].TakeText(), i == 0 ? "service one" : "service two");
    ASSERT_TRUE(managers[i].RefreshRows());
    ASSERT_EQ(managers[i].Count(), 2);
    EXPECT_EQ(managers[i].Find("0")->instance, i == 0 ? "one" : "two");
  }
}

// With no console or manager slot opened, each PublishLines pass removes one line, 3, 2, 1, 0,
// instead of keeping it queued. RegisterMessage makes the handler the message's owner.
TEST_F(StatusSharingTest, WithoutTheManagerLinesVanish) {
  H handler;
  auto main = std::make_shared<TBroadMessage>(H::kMainMessageName);
  handler.RegisterMessage(H::kMainMessageName, main);
  for (const char* line : {"a", "b", "c"}) main->PostLine(line);
  for (int pass = 3; pass > 0; --pass) {
    EXPECT_EQ(main->QueuedLines(), static_cast<size_t>(pass));
    handler.PublishLines();
    handler.PublishStatus();
  }
  EXPECT_EQ(main->QueuedLines(), 0u);
  EXPECT_EQ(main->Owner(), &handler);
}

// The main message registered under two names appears as one row, first and idle; the busy worker
// follows with its request count. StatusLine starts with the name and state fields, giving "0;1;".
TEST_F(StatusSharingTest, TheMainMessageIsOneRowAlthoughRegisteredTwice) {
  TInstanceInfoHandler manager;
  manager.Open(H::kStatusSlotName);
  H handler;
  auto main = std::make_shared<TBroadMessage>(H::kMainMessageName);
  handler.RegisterMessage(H::kMainMessageName, main);
  handler.RegisterMessage(H::kMainAlias, main);
  auto worker = std::make_shared<TBroadMessage>("0");
  handler.RegisterMessage("0", worker);
  worker->MarkBusy();
  worker->SetRequestCount(12);
  handler.PublishStatus();
  ASSERT_TRUE(manager.RefreshRows());
  ASSERT_EQ(manager.Count(), 2);
  EXPECT_EQ(manager.At(0)->name, H::kMainMessageName);
  EXPECT_EQ(manager.At(0)->state, 0);
  EXPECT_EQ(manager.At(1)->requestCount, "12");
  EXPECT_EQ(worker->StatusLine().substr(0, 4), "0;1;");
}

// Fields are name, state, start time, end time, request count, instance and idle limit; CRLF and
// LF both end a line. "4;0" creates a row with just a state, while the empty line and "lonely", a
// single field, are skipped. The test keeps r3 across calls, so the rows are updated in place.
TEST(InstanceInfoRowsTest, ApplyText) {
  TInstanceInfoHandler manager;
  manager.ApplyText("3;1;14:05;13:58;12;sales;300000\r\n4;0\r\n\r\nlonely\r\n");
  ASSERT_EQ(manager.Count(), 2);  // a line of one field is skipped
  const TInstanceInfo* r3 = manager.Find("3");
  EXPECT_EQ(r3->state, 1);
  EXPECT_EQ(r3->startTime, "14:05");
  EXPECT_EQ(r3->endTime, "13:58");
  EXPECT_EQ(r3->requestCount, "12");
  EXPECT_EQ(r3->instance, "sales");
  EXPECT_EQ(r3->idleLimit, "300000");
  // a state that is no integer leaves the other fields as they were
  manager.ApplyText("3;busy;15:00;15:01;99;other;1\n");
  EXPECT_EQ(r3->state, 1);
  EXPECT_EQ(r3->requestCount, "12");
  // fewer fields update fewer columns; rows never go away
  manager.ApplyText("3;0;15:00;15:30\n");
  EXPECT_EQ(r3->state, 0);
  EXPECT_EQ(r3->endTime, "15:30");
  EXPECT_EQ(r3->instance, "sales");
  EXPECT_EQ(manager.Count(), 2);
  EXPECT_EQ(manager.Find("4")->state, 0);
}

// 5000 ASCII bytes come back as 4095. Each of these characters takes two bytes in the slot, so
// 4095 bytes hold 2047 whole characters, 4094 bytes, since a 2048th would need 4096; read back as
// UTF-8 they are 3 bytes each, 6141 bytes.
TEST_F(StatusSharingTest, LongTextsAreCutAtACharacterBoundary) {
  TSharedMemoryServer manager;
  manager.OpenOrCreate("cut");
  TSharedMemoryClient service;
  ASSERT_TRUE(service.OpenExisting("cut"));
  std::string chinese;
  for (int i = 0; i < 3000; ++i) chinese += "中";
  service.WriteText(chinese);
  EXPECT_EQ(manager.TakeText().size(), 2047u * 3);  // 2047 characters of 2 bytes
  service.WriteText(std::string(5000, 'x'));
  EXPECT_EQ(manager.TakeText(), std::string(4095, 'x'));
}

// Without a server's slot OpenExisting fails, WriteText does nothing and ReadText gives "". When
// the server goes out of scope it removes the slot, so the client can no longer open it. The
// object name starts with '/', the form POSIX shared-memory names take.
TEST_F(StatusSharingTest, SlotLifetime) {
  TSharedMemoryClient service;
  EXPECT_FALSE(service.OpenExisting("gone"));
  service.WriteText("lost");  // no view: nothing happens
  EXPECT_EQ(service.ReadText(), "");
  {
    TSharedMemoryServer manager;
    manager.OpenOrCreate("gone");
    manager.OpenOrCreate("gone");  // the same name: nothing changes
    EXPECT_TRUE(manager.HasView());
    EXPECT_TRUE(service.OpenExisting("gone"));
  }
  // the manager removed its slot when it released it
  EXPECT_FALSE(service.OpenExisting("gone"));
  EXPECT_EQ(SharedMemory::ObjectName("x").front(), '/');
}

// The first constructor argument decides TrimEnabled: 1 turns it on, 60 does not. The thread is
// created suspended; after Resume the test polls the console up to 500 times at 20 ms, about 10
// seconds, and Terminate leaves it stopped.
TEST_F(StatusSharingTest, PublisherThreadMovesLines) {
  TSharedMemoryServer console;
  console.OpenOrCreate(H::kMainSlotName);
  H handler;
  auto main = std::make_shared<TBroadMessage>(H::kMainMessageName);
  handler.RegisterMessage(H::kMainMessageName, main);
  TMessageDemonService publisher(1, handler);
  EXPECT_TRUE(publisher.TrimEnabled());
  EXPECT_FALSE(TMessageDemonService(60, handler).TrimEnabled());
  main->PostLine("启动服务完成.");
  EXPECT_FALSE(publisher.Running());  // created suspended
  publisher.Resume();
  std::string got;
  for (int i = 0; i < 500 && got.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    got = console.TakeText();
  }
  publisher.Terminate();
  EXPECT_FALSE(publisher.Running());
  EXPECT_EQ(got, "启动服务完成.");
}

}  // namespace
}  // namespace scr
