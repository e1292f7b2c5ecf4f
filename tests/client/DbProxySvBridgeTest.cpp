// The client transport against a raw peer on real loopback sockets.
#include "client/DbProxySvBridge.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <future>
#include <string>
#include <vector>

#include "LoopbackPeer.h"
#include "protocol/ZlibCodec.h"

namespace scr {
namespace {

using test::LoopbackPeer;
using test::ServicePacket;
using test::StoredZlib;

// Receives one package whole, or inflated while it arrives (streamed); the text
// is left as it was unless the answer was good.
int Receive(TdbProxySvBridge& bridge, bool streamed, std::string& text) {
  if (!streamed) return bridge.ReceivePackage(text);
  std::string pieces;
  const int code = bridge.ReceivePackageStreamed([&](std::string_view p) { pieces.append(p); });
  if (code == 0) text = pieces;
  return code;
}

class BridgeTest : public ::testing::Test {
 protected:
  void Start(LoopbackPeer::Script script) {
    peer.Serve(std::move(script));
    ASSERT_TRUE(bridge.Connect("127.0.0.1", peer.Port()));
  }

  LoopbackPeer peer;
  TdbProxySvBridge bridge;
};

TEST_F(BridgeTest, FreshObjectIsNotConnectedWithDefaults) {
  TdbProxySvBridge fresh;
  EXPECT_FALSE(fresh.IsConnected());
  EXPECT_EQ(fresh.TimeOut(), 60000);
  EXPECT_EQ(fresh.TransferRate(), 0.0);
  EXPECT_FALSE(fresh.SendPackage("x"));
}

TEST_F(BridgeTest, ConnectNotesAndReconnectReportsOnlyTheNewResult) {
  std::vector<std::string> notes;
  bridge.SetDiagnosticSink([&](std::string_view n) { notes.emplace_back(n); });
  Start([](TcpSocket&) {});
  EXPECT_TRUE(bridge.IsConnected());
  EXPECT_EQ(notes.back(), "connect to xchgsrv successfully!");
  peer.Join();

  // A port nobody listens on: the old connection is closed, the new one fails.
  std::string deadPort;
  {
    TcpSocket probe;
    ASSERT_TRUE(probe.Listen("127.0.0.1", 0));
    deadPort = std::to_string(probe.LocalPort());
  }
  EXPECT_FALSE(bridge.Connect("127.0.0.1", deadPort));
  EXPECT_FALSE(bridge.IsConnected());
  EXPECT_EQ(notes.back().rfind("连接服务器失败，出现错误号为:", 0), 0u) << notes.back();
  EXPECT_EQ(bridge.Host(), "127.0.0.1");
  EXPECT_EQ(bridge.Port(), deadPort);

  LoopbackPeer second;
  second.Serve([](TcpSocket&) {});
  EXPECT_TRUE(bridge.Connect("127.0.0.1", second.Port()));
  bridge.Disconnect();
  EXPECT_FALSE(bridge.IsConnected());
}

// Body sizes around the chunk size, and one of several MiB whose byte sum wraps
// below zero.
class BridgeReceiveSizes : public BridgeTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(BridgeReceiveSizes, BodyOfExactSizeArrivesWhole) {
  const size_t bodySize = GetParam();
  const std::string content(test::ContentForBodySize(bodySize), '\xFF');
  const std::string body = StoredZlib(content);
  ASSERT_EQ(body.size(), bodySize);
  Start([&](TcpSocket& s) { s.SendText(ServicePacket(body)); });
  std::string text;
  EXPECT_EQ(bridge.ReceivePackage(text), 0);
  EXPECT_TRUE(text == content);
  EXPECT_TRUE(bridge.IsConnected());
  if (bodySize > (size_t{9} << 20)) {
    EXPECT_LT(ByteSum(body), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BridgeReceiveSizes,
                         ::testing::Values(12, 524287, 524288, 524289, (size_t{9} << 20) + 7));

struct ReceiveCase {
  const char* name;
  std::string wire;  // what the peer sends
  int code;
  std::string text;  // expected text when code is 0
};

std::vector<ReceiveCase> ReceiveCases() {
  const std::string hello = ZlibCompress("hello");
  const std::string sum = std::to_string(ByteSum(hello));
  const std::string end(kLineEnd);
  return {
      {"Plain", ServicePacket(hello), 0, "hello"},
      {"StrayLinesBeforeLength",
       "success" + end + "-5" + end + "  " + end + "abc" + end + ServicePacket(hello), 0, "hello"},
      {"BlanksAroundDigits", " " + std::to_string(hello.size()) + " " + end + hello + sum + end, 0,
       "hello"},
      {"WrongChecksum", std::to_string(hello.size()) + end + hello + "1" + sum + end, -5, ""},
      {"ChecksumNotANumber", std::to_string(hello.size()) + end + hello + "abc" + end, -5, ""},
      {"ChecksumWithPlus", std::to_string(hello.size()) + end + hello + "+" + sum + end, -5, ""},
      {"EmptyBody", "0" + end + "0" + end, -4, ""},
      {"OneByteBody", "1" + end + "x" + std::to_string('x') + end, -4, ""},
      {"DamagedStream", ServicePacket(hello.substr(0, hello.size() - 1) + "!"), -4, ""},
      {"EmptyText", ServicePacket(ZlibCompress("")), -1, ""},
  };
}

class BridgeReceiveCases : public BridgeTest,
                           public ::testing::WithParamInterface<std::tuple<ReceiveCase, bool>> {};

TEST_P(BridgeReceiveCases, EndsWithItsCode) {
  const auto& [c, streamed] = GetParam();
  Start([&](TcpSocket& s) { s.SendText(c.wire); });
  std::string text = "untouched";
  EXPECT_EQ(Receive(bridge, streamed, text), c.code);
  if (c.code == 0) {
    EXPECT_EQ(text, c.text);
  } else if (c.code == -5 || c.code == -4) {
    EXPECT_EQ(text, "untouched");
  }
  EXPECT_TRUE(bridge.IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Cases, BridgeReceiveCases,
                         ::testing::Combine(::testing::ValuesIn(ReceiveCases()), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Streamed" : "Whole");
                         });

// The packet arrives in two pieces, split at every place: inside the length line,
// between the two terminator bytes, right after it (so the body arrives with the
// length line), inside the body and inside the checksum line.
TEST_F(BridgeTest, PacketSplitAnywhereIsReadWhole) {
  const std::string text = "split me at every place";
  const std::string wire = ServicePacket(ZlibCompress(text));
  for (const bool streamed : {false, true}) {
    for (size_t cut = 1; cut < wire.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << (streamed ? "streamed" : "whole") << ", cut at " << cut);
      LoopbackPeer splitPeer;
      std::promise<void> firstSent;
      auto first = firstSent.get_future();
      splitPeer.Serve([&](TcpSocket& s) {
        s.SendText(std::string_view(wire).substr(0, cut));
        firstSent.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        s.SendText(std::string_view(wire).substr(cut));
      });
      TdbProxySvBridge client;
      ASSERT_TRUE(client.Connect("127.0.0.1", splitPeer.Port()));
      std::string got;
      EXPECT_EQ(Receive(client, streamed, got), 0);
      EXPECT_EQ(got, text);
      splitPeer.Join();
    }
  }
}

TEST_F(BridgeTest, PeerResettingMidBodyEndsWithConnectionLost) {
  const std::string body = ZlibCompress(std::string(100000, 'a') + "tail");
  Start([&](TcpSocket& s) {
    s.SendText(std::to_string(body.size()) + std::string(kLineEnd) + body.substr(0, 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    test::ResetConnection(s);
  });
  std::string text;
  EXPECT_EQ(bridge.ReceivePackage(text), -3);
  EXPECT_FALSE(bridge.IsConnected());
}

TEST_F(BridgeTest, PeerClosingBeforeTheLengthLineEndsWithConnectionLost) {
  Start([](TcpSocket& s) { s.Close(); });
  std::string text;
  EXPECT_EQ(bridge.ReceivePackage(text), -3);
  EXPECT_FALSE(bridge.IsConnected());
}

TEST_F(BridgeTest, SilenceUsesUpTheBudget) {
  std::promise<void> done;
  Start([&](TcpSocket&) { done.get_future().wait(); });
  bridge.SetTimeOut(100);
  std::string text;
  EXPECT_EQ(bridge.ReceivePackage(text), -1);
  EXPECT_TRUE(bridge.IsConnected());
  done.set_value();
}

TEST_F(BridgeTest, StalledBodyFailsWithTimeOut) {
  std::promise<void> done;
  Start([&](TcpSocket& s) {
    s.SendText("1000" + std::string(kLineEnd) + "partial");
    done.get_future().wait();
  });
  bridge.SetTimeOut(60);
  std::string text;
  EXPECT_EQ(bridge.ReceivePackage(text), -1);
  EXPECT_TRUE(bridge.IsConnected());
  done.set_value();
}

TEST_F(BridgeTest, AnnouncedLengthDoesNotReserveMemory) {
  // 2 GB announced, a few bytes sent, then a reset: the receive fails without
  // having asked for the announced size.
  Start([&](TcpSocket& s) {
    s.SendText("2147483647" + std::string(kLineEnd) + "abc");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    test::ResetConnection(s);
  });
  std::string text;
  EXPECT_EQ(bridge.ReceivePackage(text), -3);
}

TEST_F(BridgeTest, PackageAboveTheBoundIsAFailedDecompression) {
  const std::string big(4096, 'z');
  Start([&](TcpSocket& s) {
    s.SendText(ServicePacket(ZlibCompress(big)));
    s.SendText(ServicePacket(ZlibCompress(big)));
  });
  bridge.SetMaxPackageSize(4095);
  std::string text;
  EXPECT_EQ(bridge.ReceivePackage(text), -4);
  bridge.SetMaxPackageSize(4096);
  EXPECT_EQ(bridge.ReceivePackage(text), 0);
  EXPECT_EQ(text, big);
}

TEST_F(BridgeTest, StreamedAnswerIsBoundOnlyWhenAskedAndStaysInStep) {
  const std::string big(size_t{3} << 20, 'z');
  Start([&](TcpSocket& s) {
    s.SendText(ServicePacket(ZlibCompress(big)));
    s.SendText(ServicePacket(ZlibCompress(big)));
    s.SendText(ServicePacket(ZlibCompress("next")));
  });
  // The bound of answers held whole does not apply to one handed on piece by piece.
  bridge.SetMaxPackageSize(big.size() - 1);
  size_t seen = 0;
  EXPECT_EQ(bridge.ReceivePackageStreamed([&](std::string_view p) { seen += p.size(); }), 0);
  EXPECT_EQ(seen, big.size());
  bridge.SetMaxStreamedSize(big.size() - 1);
  seen = 0;
  EXPECT_EQ(bridge.ReceivePackageStreamed([&](std::string_view p) { seen += p.size(); }), -4);
  EXPECT_LT(seen, big.size());
  // The failed body was received to its end: the next answer reads as it should.
  std::string text;
  EXPECT_EQ(Receive(bridge, true, text), 0);
  EXPECT_EQ(text, "next");
}

// What the client writes: length line, body, "success".
class BridgeSendSizes : public BridgeTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(BridgeSendSizes, BodyGoesOutWithLengthAndTrailer) {
  std::string body(GetParam(), '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + 3);
  std::string got, trailer;
  bool read = false;
  Start([&](TcpSocket& s) { read = test::ReadClientPacket(s, got, trailer); });
  EXPECT_TRUE(bridge.SendBody(body));
  peer.Join();
  ASSERT_TRUE(read);
  EXPECT_TRUE(got == body);
  EXPECT_EQ(trailer, "success");
}

INSTANTIATE_TEST_SUITE_P(Sizes, BridgeSendSizes,
                         ::testing::Values(1, 524287, 524288, 524289, (size_t{5} << 20) + 3));

TEST_F(BridgeTest, SendPackageCompressesAndDrainsStrayInput) {
  std::promise<void> straySent;
  auto stray = straySent.get_future();
  std::string got, trailer;
  Start([&](TcpSocket& s) {
    // Bytes of an earlier exchange that nobody read, including a digit line.
    s.SendText("12" + std::string(kLineEnd) + "leftover");
    straySent.set_value();
    std::string body;
    if (!test::ReadClientPacket(s, body, trailer)) return;
    ZlibDecompress(body, got);
    s.SendText(ServicePacket(ZlibCompress("answer")));
  });
  stray.wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(bridge.SendPackage("<package>\r\n</package>\r\n"));
  std::string text;
  EXPECT_EQ(bridge.ReceivePackage(text), 0);
  EXPECT_EQ(text, "answer");
  peer.Join();
  EXPECT_EQ(got, "<package>\r\n</package>\r\n");
  EXPECT_EQ(trailer, "success");
}

TEST_F(BridgeTest, SendToAPeerThatStopsReadingGivesUpWithinTheBudget) {
  std::promise<void> done;
  Start([&](TcpSocket& s) {
    // Shrink the peer's receive window so the client's buffers fill soon.
    int small = 4096;
    ::setsockopt(s.Fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    done.get_future().wait();
  });
  bridge.SetTimeOut(1000);
  EXPECT_FALSE(bridge.SendBody(std::string(size_t{24} << 20, 'x')));
  EXPECT_TRUE(bridge.IsConnected());  // not a lost connection, only a stalled one
  done.set_value();
}

TEST_F(BridgeTest, SendToAResetPeerClearsConnected) {
  // The peer resets only once the connect has returned: a reset that overtakes the
  // connect's completion would fail the connect instead.
  std::promise<void> connected;
  auto connectedSeen = connected.get_future().share();
  Start([connectedSeen](TcpSocket& s) {
    connectedSeen.wait();
    test::ResetConnection(s);
  });
  connected.set_value();
  peer.Join();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::string big(3 << 20, 'q');
  bool ok = true;
  for (int i = 0; i < 3 && ok; ++i) ok = bridge.SendBody(big);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(bridge.IsConnected());
}

}  // namespace
}  // namespace scr
