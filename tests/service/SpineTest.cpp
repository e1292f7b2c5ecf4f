// The listener, the slot registry and the workers over real loopback sockets, with a
// scripted request processor in place of the statement executor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>

#include "FakeDispatcher.h"
#include "RawClient.h"
#include "common/Log.h"
#include "serverconf/BroadMessage.h"
#include "serverconf/BroadMessageHandler.h"
#include "service/ConnectionToken.h"
#include "service/MainService.h"

namespace scr::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own log folder, named by process id and test name. Start builds a fresh
// registry and listener on a newly found port, and TearDown always stops before removing the
// folder.
class SpineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logDir_ = fs::temp_directory_path() /
              ("scr_spine_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(logDir_);
    FlushLog();  // lines of an earlier test belong to that test's folder
    SetLogFolder(logDir_);
    // The main message is registered under both its name and its alias, as one shared object.
    mainMessage_ = std::make_shared<TBroadMessage>(TBroadMessageHandler::kMainMessageName);
    handler_.RegisterMessage(TBroadMessageHandler::kMainMessageName, mainMessage_);
    handler_.RegisterMessage(TBroadMessageHandler::kMainAlias, mainMessage_);
  }

  void TearDown() override {
    Stop();
    FlushLog();
    std::error_code ignored;
    fs::remove_all(logDir_, ignored);
  }

  void Start(int maxLinks, int idleSeconds, int firstPackageSeconds = 0, int perAddress = 0) {
    port_ = FreePort();
    ASSERT_NE(port_, 0);
    token_ = std::make_unique<TConnectionToken>();
    // The listener is given a reference to *token_, so the token must outlive it.
    listener_ = std::make_unique<TMainService>("", std::to_string(port_), *token_,
                                               FakeDispatcherFactory(state_), handler_);
    listener_->SetMaxLinks(maxLinks);
    listener_->SetMaxLinksPerAddress(perAddress);
    listener_->SetFirstPackageTimeout(firstPackageSeconds);
    listener_->AddWorkers(idleSeconds, 0);
    // The listener is resumed before the wait, and the wait gives it up to 10 s to start
    // listening. Its error text is printed if it fails.
    listener_->Resume();
    std::string error;
    ASSERT_TRUE(listener_->WaitListening(10000, error)) << error;
  }

  void Stop() {
    if (!listener_) return;
    // The listener is terminated first so that no new connection is handed to a slot. Then every
    // slot is told to end, and the loop waits until none is busy before the listener and the token
    // are destroyed, in that order.
    listener_->Terminate();
    token_->TerminateAll();
    EXPECT_TRUE(WaitUntil([&] { return token_->BusyCount() < 1; }));
    listener_.reset();
    token_.reset();
  }

  std::unique_ptr<RawClient> Connected() {
    auto client = std::make_unique<RawClient>();
    EXPECT_TRUE(client->Connect(port_));
    return client;
  }

  std::string LogText() {
    // The log is flushed before reading so that lines still buffered are counted.
    FlushLog();
    std::string text;
    for (const auto& entry : fs::directory_iterator(logDir_)) {
      std::ifstream in(entry.path());
      std::stringstream buffer;
      buffer << in.rdbuf();
      text += buffer.str();
    }
    return text;
  }

  int CountInLog(const std::string& needle) {
    std::string text = LogText();
    int count = 0;
    // The search resumes one byte after each match, so overlapping matches are counted too.
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
      ++count;
    return count;
  }

  bool LogHas(const std::string& needle) {
    // Polls because the log line may be written a little after the event the test waits for.
    return WaitUntil([&] { return CountInLog(needle) > 0; });
  }

  fs::path logDir_;
  uint16_t port_ = 0;
  std::shared_ptr<FakeDispatcherState> state_ = std::make_shared<FakeDispatcherState>();
  TBroadMessageHandler handler_;
  std::shared_ptr<TBroadMessage> mainMessage_;
  std::unique_ptr<TConnectionToken> token_;
  std::unique_ptr<TMainService> listener_;
};

TEST_F(SpineTest, ServesTheRequestsOfOneClientInOrderAndChunkedAnswers) {
  Start(20, 300);
  auto client = Connected();
  for (int i = 1; i <= 50; ++i)
    ASSERT_EQ(client->Ask("PING " + std::to_string(i)), "ECHO PING " + std::to_string(i));
  ASSERT_TRUE(client->Send("CHUNKS 3"));
  // CHUNKS 3 produces three separate packets for one request, and the next request is answered
  // normally after them.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(client->Receive(), "chunk " + std::to_string(i));
  EXPECT_EQ(client->Ask("PING after"), "ECHO PING after");
  EXPECT_EQ(token_->BusyCount(), 1);
}

TEST_F(SpineTest, ANewClientOfTheSameWorkerStartsWithNothingOfThePreviousOne) {
  Start(20, 300);
  auto first = Connected();
  ASSERT_EQ(first->Ask("HELLO alpha"), "OK");
  ASSERT_EQ(first->Ask("OPEN sales"), "OK");
  ASSERT_EQ(first->Ask("WHO"), "instance=sales;handshake=1;localid=alpha");
  ASSERT_EQ(first->Ask("BYE"), "BYE");
  EXPECT_TRUE(first->WaitClosed());
  ASSERT_TRUE(WaitUntil([&] { return token_->BusyCount() == 0; }));

  // The first free slot in creation order serves the next client: the same worker.
  auto second = Connected();
  // The second client is served by the same worker, but it sees no instance, no handshake and no
  // local id from the first client.
  EXPECT_EQ(second->Ask("WHO"), "instance=;handshake=0;localid=");
  // Two resets happen across the two connections this worker has taken.
  EXPECT_EQ(state_->resets, 2);
}

TEST_F(SpineTest, DisconnectAnswersThenClosesWithoutANetworkError) {
  Start(20, 300);
  auto client = Connected();
  ASSERT_EQ(client->Ask("HELLO bob"), "OK");
  EXPECT_EQ(client->Ask("BYE"), "BYE");
  EXPECT_TRUE(client->WaitClosed());
  ASSERT_TRUE(WaitUntil([&] { return token_->BusyCount() == 0; }));
  // The cleaning line names the local id that HELLO set, which shows that the disconnect ran the
  // normal cleanup.
  EXPECT_TRUE(LogHas("(传输服务)do cleaning...bob"));
  EXPECT_EQ(CountInLog("网络错误！"), 0);
}

TEST_F(SpineTest, SlotStatusFollowsTheClient) {
  Start(20, 300);
  auto client = Connected();
  ASSERT_EQ(client->Ask("HELLO carol"), "OK");
  ASSERT_EQ(client->Ask("OPEN stock"), "OK");
  // Slot rows are found by slot number, so the first client's slot is "1".
  auto slot = handler_.FindMessage("1");
  ASSERT_NE(slot, nullptr);
  // The worker records a request after its answer went out; the opening itself
  // already names the instance in the slot's row, and only there.
  EXPECT_TRUE(WaitUntil([&] { return slot->Instance() == "stock"; }));
  // Counts the HELLO and the OPEN requests.
  EXPECT_EQ(slot->RequestCount(), 2);
  EXPECT_EQ(slot->State(), 1);
  EXPECT_EQ(slot->StatusLine().substr(0, 4), "1;1;");
  EXPECT_EQ(mainMessage_->Instance(), "");
  // The main row carries 300000, which is Start's idle limit of 300 seconds times 1000. The
  // instance name appears only in the slot's row, not here.
  EXPECT_NE(mainMessage_->StatusLine().find(";300000"), std::string::npos);

  ASSERT_EQ(client->Ask("BYE"), "BYE");
  ASSERT_TRUE(WaitUntil([&] { return token_->BusyCount() == 0; }));
  // Once the client leaves, the slot's state and instance go back to empty.
  EXPECT_EQ(slot->State(), 0);
  EXPECT_EQ(slot->Instance(), "");
}

TEST_F(SpineTest, AClientSilentPastTheIdleLimitIsDisconnectedWithItsLogLine) {
  // An idle limit of 1 second: the client answers one request, then stays silent until the service
  // closes it.
  Start(20, 1);
  auto client = Connected();
  ASSERT_EQ(client->Ask("PING"), "ECHO PING");
  EXPECT_TRUE(client->WaitClosed());
  ASSERT_TRUE(LogHas("网络错误！"));
  std::regex line(R"(\(传输服务\)(\d+):1000客户端: 127\.0\.0\.1 连接断开或超时)");
  std::smatch match;
  std::string text = LogText();
  ASSERT_TRUE(std::regex_search(text, match, line)) << text;
  // The captured number must be at least 1000 and below 1060, which is 1000 + 30 * 2.
  EXPECT_GE(std::stoi(match[1]), 1000);
  EXPECT_LT(std::stoi(match[1]), 1000 + 30 * 2);
}

// The pool starts with 10 slots. Ten clients fill it, and the eleventh makes it grow to 20. Every
// new slot gets its own dispatcher, numbered on from 11 to 20, and only the eleventh slot is busy.
TEST_F(SpineTest, PoolGrowsByTenAtTheEleventhClientAndSlotNumbersContinue) {
  Start(200, 300);
  EXPECT_EQ(token_->PoolSize(), 10);
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 1; i <= 10; ++i) {
    clients.push_back(Connected());
    ASSERT_EQ(clients.back()->Ask("PING"), "ECHO PING");
  }
  EXPECT_EQ(token_->PoolSize(), 10);
  EXPECT_EQ(handler_.FindMessage("11"), nullptr);
  clients.push_back(Connected());
  ASSERT_EQ(clients.back()->Ask("PING"), "ECHO PING");
  EXPECT_EQ(token_->PoolSize(), 20);
  EXPECT_EQ(token_->BusyCount(), 11);
  EXPECT_EQ(state_->created, 20);
  auto eleventh = handler_.FindMessage("11");
  ASSERT_NE(eleventh, nullptr);
  EXPECT_EQ(eleventh->State(), 1);
  EXPECT_NE(handler_.FindMessage("20"), nullptr);
}

// With 20 places taken, the 21st connection is closed and two lines are logged. The pool does not
// grow past the limit of 20.
TEST_F(SpineTest, TheConnectionBeyondTheLimitIsClosedWithTwoLogLines) {
  Start(20, 300);
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 1; i <= 20; ++i) {
    clients.push_back(Connected());
    ASSERT_EQ(clients.back()->Ask("PING"), "ECHO PING");
  }
  auto refused = Connected();
  EXPECT_TRUE(refused->WaitClosed());
  EXPECT_TRUE(LogHas("系统当前连接数:20"));
  EXPECT_TRUE(LogHas("达到最大连接数!"));
  EXPECT_EQ(token_->PoolSize(), 20);

  // A place that comes free is given to the next client.
  ASSERT_EQ(clients.front()->Ask("BYE"), "BYE");
  // The test waits until the freed place is counted before connecting the next client.
  ASSERT_TRUE(WaitUntil([&] { return token_->BusyCount() == 19; }));
  auto next = Connected();
  EXPECT_EQ(next->Ask("PING"), "ECHO PING");
}

// What a hostile or broken client sends ends its own connection and nothing else.
TEST_F(SpineTest, BadInputEndsOnlyItsOwnConnection) {
  Start(20, 300);
  auto bystander = Connected();
  ASSERT_EQ(bystander->Ask("PING"), "ECHO PING");

  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each case is a client that the service must close on its own. An empty bytes field marks the
  // THROW case, which is sent through the normal framing instead of raw.
  const std::vector<Case> cases = {
      {"body that is no zlib stream", std::string("5\x0F\x0Fhellosuccess\x0F\x0F")},
      {"package that cannot be processed", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = Connected();
    if (c.bytes.empty()) {
      ASSERT_TRUE(client->Send("THROW"));
    } else {
      ASSERT_TRUE(client->SendRaw(c.bytes));
    }
    EXPECT_TRUE(client->WaitClosed());
    // After each bad client, the bystander is still answered on its own connection.
    EXPECT_EQ(bystander->Ask("PING"), "ECHO PING");
  }

  // Garbage, a length that is never followed by its body: the client gives up.
  for (std::string bytes :
       {std::string("GET / HTTP/1.1\r\n\r\n"), std::string("100\x0F\x0Fshort")}) {
    auto client = Connected();
    ASSERT_TRUE(client->SendRaw(bytes));
    EXPECT_EQ(bystander->Ask("PING"), "ECHO PING");
    // These clients are closed by the test itself. The check is that their slots are freed
    // afterwards, leaving only the bystander's.
    client->Close();
  }
  EXPECT_TRUE(WaitUntil([&] { return token_->BusyCount() == 1; }));
  EXPECT_EQ(bystander->Ask("PING"), "ECHO PING");
}

TEST_F(SpineTest, ALengthLineThatIsNotAllDigitsIsSkipped) {
  Start(20, 300);
  auto client = Connected();
  // The line that is not all digits is skipped, along with its trailer, so the PING that follows
  // still gets its answer.
  ASSERT_TRUE(client->SendRaw(std::string("-5\x0F\x0Fsuccess\x0F\x0F")));
  EXPECT_EQ(client->Ask("PING"), "ECHO PING");
}

TEST_F(SpineTest, StopWaitsForTheWorkerThatServesARequest) {
  Start(20, 300);
  auto idle = Connected();
  ASSERT_EQ(idle->Ask("PING"), "ECHO PING");
  auto busy = Connected();
  ASSERT_TRUE(busy->Send("GATE"));
  // GATE keeps the busy worker blocked inside Dispatch until the gate opens or the request is
  // canceled.
  ASSERT_TRUE(WaitUntil([&] { return state_->waitingAtGate == 1; }));

  listener_->Terminate();
  token_->TerminateAll();
  // The idle client's worker ends and lets its client go; the busy one cannot yet.
  EXPECT_TRUE(idle->WaitClosed());
  // After the stop, only the worker blocked at the gate is still busy. Opening the gate lets it
  // answer, end and close its client.
  ASSERT_TRUE(WaitUntil([&] { return token_->BusyCount() == 1; }));
  state_->OpenGate();
  EXPECT_TRUE(WaitUntil([&] { return token_->BusyCount() == 0; }));
  EXPECT_TRUE(busy->WaitClosed());
  EXPECT_TRUE(LogHas("(传输服务)停止客户代理服务线程。"));
}

// A new connection has the first-package limit to deliver one complete package,
// however it spends the time; after that only the idle limit applies.
TEST_F(SpineTest, AConnectionWithoutACompletePackageIsClosedAtTheFirstPackageLimit) {
  // A first-package limit of 1 second. The bystander's complete PING shows that a connection that
  // has already delivered its first package is not closed by this limit.
  Start(20, 300, 1);
  auto bystander = Connected();
  ASSERT_EQ(bystander->Ask("PING"), "ECHO PING");
  struct Case {
    const char* name;
    std::string start;  // sent at once
    bool trickle;       // then one body byte every 100 ms
  };
  const std::vector<Case> cases = {
      {"silent", "", false},
      {"length line only", std::string("100\x0F\x0F"), false},
      {"body trickling in", std::string("100000\x0F\x0F"), true},
  };
  // Each case must close within 100 rounds. WaitClosed(100) also serves as the 100 ms pause
  // between trickled bytes, so a body of 100000 bytes can never be complete before the limit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = Connected();
    if (!c.start.empty()) {
      ASSERT_TRUE(client->SendRaw(c.start));
    }
    bool closed = false;
    for (int i = 0; i < 100 && !closed; ++i) {  // 10 s of trickling at most
      if (c.trickle) client->SendRaw("x");
      closed = client->WaitClosed(100);
    }
    EXPECT_TRUE(closed);
  }
  EXPECT_TRUE(WaitUntil([&] {
    // Exactly one log line is expected per case, three in all.
    return CountInLog("(传输服务)客户端: 127.0.0.1 在1秒内未发来完整的请求包, 连接关闭") == 3;
  }));
  EXPECT_EQ(bystander->Ask("PING"), "ECHO PING");
}

TEST_F(SpineTest, AtTheLimitANewClientTakesThePlaceOfTheLongestSilentConnection) {
  // With a limit of 10, the working client plus nine silent ones fill every place.
  Start(10, 300);
  auto working = Connected();
  ASSERT_EQ(working->Ask("PING"), "ECHO PING");
  std::vector<std::unique_ptr<RawClient>> silent;
  for (int i = 0; i < 9; ++i) {
    silent.push_back(Connected());
    // Each silent client is waited for in turn, so the first one is known to be the longest
    // silent.
    ASSERT_TRUE(WaitUntil([&] { return token_->BusyCount() == i + 2; }));
  }
  auto newcomer = Connected();
  // The newcomer is served because the longest silent connection is closed to make room. The
  // working client has spoken, so it is never chosen, and no limit-reached line is logged.
  EXPECT_EQ(newcomer->Ask("PING"), "ECHO PING");
  EXPECT_TRUE(silent.front()->WaitClosed(5000));
  EXPECT_TRUE(LogHas("系统当前连接数:10, 断开未发来请求的连接 127.0.0.1"));
  EXPECT_EQ(working->Ask("PING"), "ECHO PING");
  // A 10 ms bound is enough to show that the other silent connections are still open.
  for (size_t i = 1; i < silent.size(); ++i) EXPECT_FALSE(silent[i]->WaitClosed(10));
  EXPECT_EQ(CountInLog("达到最大连接数!"), 0);
}

TEST_F(SpineTest, ConnectionsBeyondThePerAddressLimitAreRefusedWithTheirOwnLine) {
  // A total limit of 20 but only 2 connections per address, so the third loopback client is
  // refused with the per-address line, not the total-limit line.
  Start(20, 300, 0, 2);
  auto first = Connected();
  auto second = Connected();
  ASSERT_EQ(first->Ask("PING"), "ECHO PING");
  ASSERT_EQ(second->Ask("PING"), "ECHO PING");
  auto third = Connected();
  EXPECT_TRUE(third->WaitClosed());
  EXPECT_TRUE(LogHas("客户端地址 127.0.0.1 的连接数已达上限:2"));
  EXPECT_EQ(CountInLog("达到最大连接数!"), 0);

  ASSERT_EQ(first->Ask("BYE"), "BYE");
  // The first client's place comes free, and a new connection from the same address is accepted.
  ASSERT_TRUE(WaitUntil([&] { return token_->BusyCount() == 1; }));
  auto next = Connected();
  EXPECT_EQ(next->Ask("PING"), "ECHO PING");
}

TEST_F(SpineTest, AClientThatGoesAwayCancelsItsRunningRequest) {
  Start(20, 300);
  auto client = Connected();
  ASSERT_TRUE(client->Send("GATE"));
  ASSERT_TRUE(WaitUntil([&] { return state_->waitingAtGate == 1; }));
  // Closing while the request is blocked at the gate makes the worker cancel it. The cancel wakes
  // the gate, and the slot is freed.
  client->Close();
  EXPECT_TRUE(WaitUntil([&] { return state_->cancels >= 1; }));
  EXPECT_TRUE(WaitUntil([&] { return token_->BusyCount() == 0; }));
  EXPECT_TRUE(LogHas("(传输服务)客户端: 127.0.0.1 已断开, 取消了正在执行的语句"));

  // A client that stays gets its answer.
  const int cancels = state_->cancels;
  auto staying = Connected();
  ASSERT_TRUE(staying->Send("GATE"));
  ASSERT_TRUE(WaitUntil([&] { return state_->waitingAtGate == 2; }));
  state_->OpenGate();
  EXPECT_EQ(staying->Receive(), "GATE");
  EXPECT_EQ(state_->cancels, cancels);
}

// The client is watched for the whole connection: leaving between requests
// cancels nothing and is no departure during a statement.
TEST_F(SpineTest, AClientThatGoesAwayBetweenRequestsCancelsNothing) {
  Start(20, 300);
  auto client = Connected();
  ASSERT_EQ(client->Ask("PING"), "ECHO PING");
  // The client closes after its answer, while no request is running.
  client->Close();
  // The worker ends its watch before it gives back the connection.
  EXPECT_TRUE(WaitUntil([&] { return token_->BusyCount() == 0; }));
  // Leaving between requests frees the slot without any cancel and without the cancel log line.
  EXPECT_EQ(state_->cancels, 0);
  EXPECT_EQ(CountInLog("已断开, 取消了正在执行的语句"), 0);
}

}  // namespace
}  // namespace scr::test
