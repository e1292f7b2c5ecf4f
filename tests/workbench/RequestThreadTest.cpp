// The request thread of a server: requests in order, an owner's waiting requests
// dropped, its running one cancelled by aborting the connection's wait.
#include "workbench/core/RequestThread.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <vector>

#include "client/DbProxySvBridge.h"
#include "tests/client/LoopbackPeer.h"

namespace {

TEST(RequestThread, RunsInOrderAndDropsAnOwnersWaitingRequests) {
  scr::TdbProxySvBridge bridge;
  TRequestThread thread(bridge);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::mutex mutex;
  std::vector<int> ran;
  auto record = [&](int n) {
    return [&, n] {
      std::lock_guard lock(mutex);
      ran.push_back(n);
    };
  };
  thread.Post(1, [gate] { gate.wait(); });
  thread.Post(2, record(1));
  thread.Post(3, record(2));
  thread.Post(2, record(3));
  thread.DropQueued(2);
  release.set_value();
  thread.Finish();
  EXPECT_EQ(ran, std::vector<int>{2});
}

// A server that was disconnected has no thread left: a request for it is refused
// at once, so its caller can answer instead of waiting for ever.
TEST(RequestThread, RefusesRequestsOnceEnded) {
  for (const bool stopped : {false, true}) {
    scr::TdbProxySvBridge bridge;
    TRequestThread thread(bridge);
    bool ran = false;
    EXPECT_TRUE(thread.Post(1, [] {}));
    if (stopped)
      thread.Stop();
    else
      thread.Finish();
    EXPECT_FALSE(thread.Post(1, [&ran] { ran = true; }));
    EXPECT_FALSE(thread.IsRunning(1));
    EXPECT_FALSE(ran);
  }
}

TEST(RequestThread, CancelAbortsTheOwnersRunningRequestAndDropsTheConnection) {
  scr::test::LoopbackPeer peer;
  peer.Serve([](scr::TcpSocket& socket) {
    char byte = 0;
    while (socket.RecvBuffer(&byte, 1, 100) > 0 || !scr::IsConnectionLost(socket.LastError())) {
    }
  });
  scr::TdbProxySvBridge bridge;
  ASSERT_TRUE(bridge.Connect("127.0.0.1", peer.Port()));
  bridge.SetTimeOut(3'600'000);
  TRequestThread thread(bridge);
  std::promise<int> result;
  thread.Post(7, [&] {
    std::string text;
    result.set_value(bridge.ReceivePackage(text));
  });
  EXPECT_FALSE(thread.CancelRunning(8));  // not that owner's
  while (!thread.CancelRunning(7)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(result.get_future().get(), scr::TdbProxySvBridge::kConnectionLost);
  thread.Finish();
  EXPECT_FALSE(bridge.IsConnected());
  EXPECT_FALSE(bridge.Socket().IsOpen());
}

}  // namespace
