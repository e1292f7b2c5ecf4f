#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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

namespace scr {
namespace {

using H = TBroadMessageHandler;

// A one-way signal between the two processes of a test.
class Pipe {
 public:
  Pipe() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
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
  explicit Child(const std::function<int()>& body) {
    pid_ = fork();
    if (pid_ == 0) _exit(body());
  }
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
  void SetUp() override {
    // Slots of this test only: other runs on the machine use other names.
    const std::string prefix = "scrtest" + std::to_string(getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                               "_";
    setenv(SharedMemory::kPrefixVariable, prefix.c_str(), 1);
  }
  void TearDown() override { unsetenv(SharedMemory::kPrefixVariable); }
};

std::vector<std::string> Lines(const std::string& text) {
  auto lines = Split(text, "\r\n");
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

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

TEST_F(StatusSharingTest, TheEightyRowWindowWalks) {
  TInstanceInfoHandler manager;
  manager.Open();
  TSharedMemoryServer peek;  // a second view of the status slot
  peek.OpenOrCreate(H::kStatusSlotName);
  Pipe published, taken;
  constexpr int kWorkers = 200;
  Child service([&] {
    H handler;
    for (int i = 0; i < kWorkers; ++i) {
      auto worker = std::make_shared<TBroadMessage>(std::to_string(i));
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
    EXPECT_TRUE(manager.RefreshRows());
    EXPECT_EQ(manager.Count(), rowsAfter[pass]) << pass;
    EXPECT_FALSE(manager.RefreshRows());  // taken: nothing new
    if (pass < 5) taken.Signal();
  }
  EXPECT_EQ(service.Join(), 0);
  const TInstanceInfo* row = manager.Find("7");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->state, 1);
  EXPECT_EQ(row->startTime.size(), 5u);
  EXPECT_EQ(row->requestCount, "0");
  EXPECT_EQ(row->instance, "sales");
  EXPECT_EQ(row->idleLimit, "300000");
  EXPECT_EQ(manager.Find("8")->state, 0);
  EXPECT_EQ(manager.At(0)->name, "0");
}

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

TEST_F(StatusSharingTest, TheMainMessageIsOneRowAlthoughRegisteredTwice) {
  TInstanceInfoHandler manager;
  manager.Open();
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
