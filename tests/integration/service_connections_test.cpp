// Client connections of the real service: pool growth, the connection limit, the
// idle limit, DISCONNECT, and clients that send what is no package.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

#include "service_Support.h"

namespace scr::test {
namespace {

using namespace std::string_literals;

class ServiceConnections : public ::testing::Test {
 protected:
  void Start() {
    service_.WriteConf();
    ASSERT_EQ(service_.RunInForeground(), "READY");
  }
  void TearDown() override {
    if (service_.Child() > 0) {
      ::kill(service_.Child(), SIGTERM);
      EXPECT_EQ(service_.WaitChild(), 0);
    }
  }
  std::unique_ptr<ServiceClient> ShookHands() {
    auto client = std::make_unique<ServiceClient>();
    EXPECT_TRUE(client->Connect(service_.Port()));
    auto answer = client->ShakeHand();
    EXPECT_TRUE(answer && answer->find("SUCCESS") != std::string::npos);
    return client;
  }

  StagedService service_;
  const std::string workerStarted_ = "(传输服务)启动客户代理服务线程。";
};

TEST_F(ServiceConnections, TheEleventhClientGrowsThePoolFromTenToTwenty) {
  Start();
  ASSERT_TRUE(service_.LogReaches(workerStarted_, 10));
  std::vector<std::unique_ptr<ServiceClient>> clients;
  for (int i = 0; i < 10; ++i) clients.push_back(ShookHands());
  EXPECT_EQ(service_.CountInLog(workerStarted_), 10);
  clients.push_back(ShookHands());
  EXPECT_TRUE(service_.LogReaches(workerStarted_, 20));
  for (int i = 0; i < 9; ++i) clients.push_back(ShookHands());
  EXPECT_EQ(service_.CountInLog(workerStarted_), 20);
}

TEST_F(ServiceConnections, TheTwentyFirstClientIsRefusedAtLimitTwenty) {
  service_.SetParam("MaxConnections", "20");
  Start();
  std::vector<std::unique_ptr<ServiceClient>> clients;
  for (int i = 0; i < 20; ++i) clients.push_back(ShookHands());
  ServiceClient refused;
  ASSERT_TRUE(refused.Connect(service_.Port()));
  EXPECT_TRUE(refused.WaitClosed());
  EXPECT_TRUE(service_.LogReaches("系统当前连接数:20"));
  EXPECT_TRUE(service_.LogReaches("达到最大连接数!"));
  EXPECT_EQ(service_.CountInLog(workerStarted_), 20);
}

TEST_F(ServiceConnections, ASilentClientIsDisconnectedAfterTheIdleLimit) {
  service_.SetParam("TransMaxWaitTime", "1");
  Start();
  auto client = ShookHands();
  EXPECT_TRUE(client->WaitClosed());
  ASSERT_TRUE(service_.LogReaches("网络错误！"));
  std::regex line(R"(\(传输服务\)\d+:1000客户端: 127\.0\.0\.1 连接断开或超时)");
  std::string log = service_.LogText();
  EXPECT_TRUE(std::regex_search(log, line)) << log;
}

TEST_F(ServiceConnections, DisconnectIsAnsweredThenClosedWithoutANetworkError) {
  Start();
  auto client = ShookHands();
  EXPECT_TRUE(client->Disconnect());
  EXPECT_TRUE(client->WaitClosed());
  auto other = ShookHands();  // the log holds everything of the first client by now
  other->Close();
  ASSERT_TRUE(service_.LogReaches("网络错误！"));
  EXPECT_EQ(service_.CountInLog("网络错误！"), 1);
}

TEST_F(ServiceConnections, WhatIsNoPackageEndsOnlyItsOwnConnection) {
  Start();
  auto bystander = ShookHands();
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> closedByService = {
      {"body that is no zlib stream", std::string("5\x0F\x0Fhellosuccess\x0F\x0F")},
      {"zlib stream of nothing", "8\x0F\x0F\x78\x9C\x03\x00\x00\x00\x00\x01success\x0F\x0F"s},
  };
  for (const auto& c : closedByService) {
    SCOPED_TRACE(c.name);
    ServiceClient client;
    ASSERT_TRUE(client.Connect(service_.Port()));
    ASSERT_TRUE(client.SendRaw(c.bytes));
    EXPECT_TRUE(client.WaitClosed());
    EXPECT_TRUE(bystander->ShakeHand());
  }
  // Garbage and a body that never completes hold only their own worker, until
  // their client goes.
  for (std::string bytes :
       {std::string("GET / HTTP/1.1\r\nHost: x\r\n\r\n"), std::string("100\x0F\x0Fshort")}) {
    ServiceClient client;
    ASSERT_TRUE(client.Connect(service_.Port()));
    ASSERT_TRUE(client.SendRaw(bytes));
    EXPECT_TRUE(bystander->ShakeHand());
    client.Close();
  }
  EXPECT_TRUE(service_.LogReaches("网络错误！", 4));
  EXPECT_TRUE(bystander->ShakeHand());
}

// One host holds more connections than the limit that never complete a package,
// silent ones and ones whose body trickles in, and opens each again as soon as the
// service closes it: a real client still gets in, again and again.
TEST_F(ServiceConnections, SilentAndTricklingConnectionsDoNotKeepClientsOut) {
  service_.SetParam("MaxConnections", "20");
  service_.SetParam("FirstPackageTimeout", "2");
  Start();
  std::atomic<bool> stop{false};
  std::thread attacker([&] {
    struct Held {
      TcpSocket socket;
      bool trickle;
    };
    auto open = [&](bool trickle) {
      Held held{TcpSocket(), trickle};
      if (held.socket.Connect("127.0.0.1", service_.Port(), 2000) && trickle)
        held.socket.SendText("10000000\x0F\x0F");
      return held;
    };
    std::vector<Held> held;
    for (int i = 0; i < 40; ++i) held.push_back(open(false));
    for (int i = 0; i < 10; ++i) held.push_back(open(true));
    while (!stop) {
      for (auto& h : held) {
        if (h.trickle) h.socket.SendText("x");
        char scratch[64];
        h.socket.RecvBuffer(scratch, sizeof scratch, 0);
        if (!h.socket.IsOpen() || IsConnectionLost(h.socket.LastError())) h = open(h.trickle);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // The real client comes once the flood holds every slot and the service makes room
  // for newcomers; before that it would only race the attacker.
  const bool flooded = service_.LogReaches("断开未发来请求的连接 127.0.0.1");
  EXPECT_TRUE(flooded);
  for (int i = 0; flooded && i < 5; ++i) {
    SCOPED_TRACE(i);
    auto client = ShookHands();
    EXPECT_TRUE(client->Disconnect());
  }
  stop = true;
  attacker.join();
  EXPECT_EQ(service_.CountInLog("达到最大连接数!"), 0);
}

}  // namespace
}  // namespace scr::test
