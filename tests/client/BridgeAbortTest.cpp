// Abort from another thread, the byte counters and the instance name across
// connections, on real loopback sockets.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "LoopbackPeer.h"
#include "client/DbProxySvBridge.h"
#include "protocol/ZlibCodec.h"

namespace scr {
namespace {

using test::LoopbackPeer;
using test::ServicePacket;

// Keeps the connection open without sending until the client goes away.
void SilentUntilClosed(TcpSocket& socket) {
  char byte = 0;
  while (socket.RecvBuffer(&byte, 1, 100) > 0 || !IsConnectionLost(socket.LastError())) {
  }
}

// Aborts as soon as the bridge's thread is inside its wait.
template <typename Result>
Result AbortWhileWaiting(TdbProxySvBridge& bridge, std::future<Result>& running) {
  while (running.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    bridge.Abort();
  }
  return running.get();
}

TEST(BridgeAbort, WakesABlockedReceiveAsALostConnection) {
  LoopbackPeer peer;
  peer.Serve(SilentUntilClosed);
  TdbProxySvBridge bridge;
  ASSERT_TRUE(bridge.Connect("127.0.0.1", peer.Port()));
  // A budget no test run outlives: only the abort can end this receive.
  bridge.SetTimeOut(3'600'000);
  auto running = std::async(std::launch::async, [&] {
    std::string text;
    return bridge.ReceivePackage(text);
  });
  EXPECT_EQ(AbortWhileWaiting(bridge, running), TdbProxySvBridge::kConnectionLost);
  EXPECT_TRUE(bridge.AbortRequested());
  EXPECT_FALSE(bridge.IsConnected());
  bridge.Disconnect();
}

TEST(BridgeAbort, WakesAConnectThatIsNeverAccepted) {
  // A listener that never accepts, its queue filled: further connects hang in the
  // handshake.
  TcpSocket listener;
  ASSERT_TRUE(listener.Listen("127.0.0.1", 0, 0));
  const uint16_t port = listener.LocalPort();
  std::vector<TcpSocket> fillers;
  for (int i = 0; i < 16; ++i) {
    TcpSocket filler;
    if (!filler.Connect("127.0.0.1", port, 300)) break;
    fillers.push_back(std::move(filler));
  }
  ASSERT_LT(fillers.size(), 16u) << "the listen queue never filled";

  TdbProxySvBridge bridge;
  auto running = std::async(std::launch::async,
                            [&] { return bridge.Connect("127.0.0.1", std::to_string(port)); });
  EXPECT_FALSE(AbortWhileWaiting(bridge, running));
  // Ended by the abort, not by the connect's own time-out.
  EXPECT_EQ(bridge.Socket().LastError(), kSockConnAborted);
  EXPECT_FALSE(bridge.IsConnected());
}

TEST(BridgeAbort, NextConnectTakesTheAbortBack) {
  const std::string body = ZlibCompress("<RESULT>answer</RESULT>");
  LoopbackPeer peer;
  peer.Serve([&](TcpSocket& socket) { socket.SendText(ServicePacket(body)); });
  TdbProxySvBridge bridge;
  bridge.Abort();
  ASSERT_TRUE(bridge.Connect("127.0.0.1", peer.Port()));
  EXPECT_FALSE(bridge.AbortRequested());
  std::string text;
  EXPECT_EQ(bridge.ReceivePackage(text), TdbProxySvBridge::kOk);
  EXPECT_EQ(text, "<RESULT>answer</RESULT>");
  EXPECT_EQ(bridge.BytesReceived(), static_cast<int64_t>(body.size()));
  EXPECT_EQ(bridge.BytesAnnounced(), static_cast<int64_t>(body.size()));
}

TEST(BridgeAbort, ConnectAndDisconnectForgetTheInstance) {
  LoopbackPeer peer;
  peer.Serve(SilentUntilClosed);
  TdbProxySvBridge bridge;
  bridge.SetInstanceName("demo");
  ASSERT_TRUE(bridge.Connect("127.0.0.1", peer.Port()));
  EXPECT_EQ(bridge.InstanceName(), "");
  bridge.SetInstanceName("demo");
  bridge.Disconnect();
  EXPECT_EQ(bridge.InstanceName(), "");
}

}  // namespace
}  // namespace scr
