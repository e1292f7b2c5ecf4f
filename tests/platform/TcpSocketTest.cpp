#include "platform/TcpSocket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace scr {
namespace {

using namespace std::string_literals;

// Generous upper bounds: a read returns as soon as its bytes are there.
constexpr int kWait = 5000;
// Short waits for reads that are expected to find nothing more.
constexpr int kShort = 30;

// A connected pair over loopback: `client` made by Connect, `server` by Accept.
class TcpPair : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
    ASSERT_NE(listener.LocalPort(), 0);
    ASSERT_TRUE(client.Connect("127.0.0.1", listener.LocalPort(), kWait));
    server = listener.Accept(kWait);
    ASSERT_TRUE(server.IsOpen());
  }

  void Write(const std::string& bytes) { ASSERT_TRUE(server.SendText(bytes)); }

  std::string ReadExactly(TcpSocket& s, size_t n) {
    std::string out;
    std::vector<char> buf(n + 1);
    while (out.size() < n) {
      size_t got = s.RecvBuffer(buf.data(), n - out.size(), kWait);
      if (got == 0) break;
      out.append(buf.data(), got);
    }
    return out;
  }

  TcpSocket listener;
  TcpSocket client;
  TcpSocket server;
};

TEST_F(TcpPair, TimeOutKeepsPartialLineAndTerminatorMaySplit) {
  Write("12\x0F");
  EXPECT_EQ(client.RecvLine(kShort), "");
  EXPECT_EQ(client.LastError(), kSockTimedOut);
  EXPECT_FALSE(IsConnectionLost(client.LastError()));
  Write(
      "\x0F"
      "ab");
  EXPECT_EQ(client.RecvLine(kWait), "12");
  EXPECT_EQ(client.LastError(), kSockOk);
  EXPECT_EQ(ReadExactly(client, 2), "ab");
}

TEST_F(TcpPair, BodyBytesArrivingWithTheLineComeFirst) {
  Write("5\x0F\x0Fhello7\x0F\x0F");
  EXPECT_EQ(client.RecvLine(kWait), "5");
  EXPECT_TRUE(client.CanRead(0));  // buffered bytes count as readable
  char buf[3];
  ASSERT_EQ(client.RecvBuffer(buf, 3, kWait), 3u);
  EXPECT_EQ(std::string(buf, 3), "hel");
  ASSERT_EQ(client.RecvBuffer(buf, 2, kWait), 2u);
  EXPECT_EQ(std::string(buf, 2), "lo");
  EXPECT_EQ(client.RecvLine(kWait), "7");
  Write(
      "3\x0F\x0F"
      "ab");
  EXPECT_EQ(client.RecvLine(kWait), "3");
  ASSERT_EQ(client.RecvBuffer(buf, 3, kWait), 2u);  // what is buffered, without waiting
}

TEST_F(TcpPair, SeveralLinesInOneSegment) {
  Write(
      "a\x0F\x0F"
      "b\x0F\x0F\x0F\x0F"
      "c c\x0F\x0F"
      "\x0F"
      "d\x0F\x0F");
  for (const char* expected : {"a", "b", "", "c c",
                               "\x0F"
                               "d"}) {
    EXPECT_EQ(client.RecvLine(kWait), expected);
    EXPECT_EQ(client.LastError(), kSockOk);
  }
  EXPECT_EQ(client.RecvLine(kShort), "");
  EXPECT_EQ(client.LastError(), kSockTimedOut);
}

// A packet (length line, body holding terminator bytes, trailer) cut in two at
// every position; the reader runs as far as it can between the two halves.
TEST_F(TcpPair, PacketSplitAtEveryPlace) {
  const std::string body =
      "\x0F\x0F"
      "x\x0Fy\x0F\x0F"
      "z0123456";
  const std::string packet = std::to_string(body.size()) + "\x0F\x0F" + body + "success\x0F\x0F";
  for (size_t cut = 0; cut <= packet.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    int state = 0;
    size_t length = 0;
    std::string got;
    auto step = [&](int timeoutMs) {
      if (state == 0) {
        std::string line = client.RecvLine(timeoutMs);
        if (line.empty()) return false;
        length = std::stoul(line);
        state = 1;
      } else if (state == 1) {
        char buf[64];
        size_t n = client.RecvBuffer(buf, std::min(sizeof(buf), length - got.size()), timeoutMs);
        if (n == 0) return false;
        got.append(buf, n);
        if (got.size() == length) state = 2;
      } else if (state == 2) {
        if (client.RecvLine(timeoutMs) != "success") return false;
        state = 3;
      }
      return state != 3;
    };
    Write(packet.substr(0, cut));
    while (step(kShort)) {
    }
    Write(packet.substr(cut));
    while (state != 3 && step(kWait)) {
    }
    ASSERT_EQ(state, 3);
    EXPECT_EQ(got, body);
  }
}

TEST_F(TcpPair, OverlongLineIsDroppedUpToItsTerminator) {
  for (size_t extra : {size_t{1}, size_t{5000}, size_t{300000}}) {
    Write(std::string(kMaxLineLength + extra, 'x') +
          "\x0F\x0F"
          "42\x0F\x0F");
    const std::string line = client.RecvLine(kWait);
    EXPECT_EQ(line.size(), 2u);
    EXPECT_EQ(line, "42") << "after " << extra;
  }
  Write(std::string(kMaxLineLength, 'y') + "\x0F\x0F");
  EXPECT_EQ(client.RecvLine(kWait).size(), kMaxLineLength);  // the longest line kept
}

TEST_F(TcpPair, LinesBeforeAnOrderlyCloseAreDeliveredFirst) {
  Write(
      "9\x0F\x0F"
      "tail");
  server.Close();
  EXPECT_EQ(client.RecvLine(kWait), "9");
  char buf[8];
  EXPECT_EQ(client.RecvBuffer(buf, sizeof(buf), kWait), 4u);
  EXPECT_EQ(client.RecvBuffer(buf, sizeof(buf), kWait), 0u);
  EXPECT_EQ(client.LastError(), kSockConnReset);
}

struct PeerEndCase {
  const char* name;
  bool reset;  // abortive close (RST) instead of an orderly one (FIN)
};

class PeerEnd : public TcpPair, public ::testing::WithParamInterface<PeerEndCase> {};

TEST_P(PeerEnd, ShowsAsConnectionLostToEveryRead) {
  if (GetParam().reset) {
    linger l{1, 0};
    ASSERT_EQ(::setsockopt(server.Fd(), SOL_SOCKET, SO_LINGER, &l, sizeof(l)), 0);
  }
  Write("12\x0F");  // a partial line in flight
  server.Close();
  EXPECT_EQ(client.RecvLine(kWait), "");
  EXPECT_TRUE(IsConnectionLost(client.LastError())) << client.LastError();
  // The partial line may still be handed out; then every read reports the loss.
  char buf[4];
  size_t n = client.RecvBuffer(buf, sizeof(buf), kWait);
  EXPECT_TRUE(n == 0 || std::string(buf, n) == "12\x0F") << n;
  EXPECT_EQ(client.RecvBuffer(buf, sizeof(buf), kWait), 0u);
  EXPECT_TRUE(IsConnectionLost(client.LastError())) << client.LastError();
}

TEST_P(PeerEnd, SendingAfterwardsFailsAsConnectionLost) {
  if (GetParam().reset) {
    linger l{1, 0};
    ASSERT_EQ(::setsockopt(server.Fd(), SOL_SOCKET, SO_LINGER, &l, sizeof(l)), 0);
  }
  server.Close();
  // The first send after a FIN may still be taken by the kernel; the peer's
  // answer to it (RST) makes a later one fail.
  bool failed = false;
  for (int i = 0; i < 50 && !failed; ++i) {
    failed = !client.SendText("some bytes", true);
    if (!failed) client.CanRead(20);
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(client.LastError(), kSockConnReset);  // EPIPE or ECONNRESET, no SIGPIPE
}

INSTANTIATE_TEST_SUITE_P(Socket, PeerEnd,
                         ::testing::Values(PeerEndCase{"Orderly", false},
                                           PeerEndCase{"Reset", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TcpPair, LargeBodyCrossesIntact) {
  client.SetBufferSizes(524288);
  std::string body(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131 + (i >> 9));
  std::thread writer([&] { server.SendText(std::to_string(body.size()) + "\x0F\x0F" + body); });
  ASSERT_EQ(client.RecvLine(kWait), std::to_string(body.size()));
  std::string got = ReadExactly(client, body.size());
  writer.join();
  EXPECT_TRUE(got == body);
  // The kernel measured the rate at which the bytes were taken.
  const std::optional<TcpDeliveryRate> rate = server.DeliveryRate();
  ASSERT_TRUE(rate.has_value());
  EXPECT_GT(rate->bytesPerSecond, 0);
}

TEST_F(TcpPair, AddressesAndMove) {
  EXPECT_EQ(server.PeerAddress(), "127.0.0.1");
  Write("x\x0F\x0Fyz");
  EXPECT_EQ(client.RecvLine(kWait), "x");
  TcpSocket moved(std::move(client));
  EXPECT_FALSE(client.IsOpen());
  EXPECT_EQ(ReadExactly(moved, 2), "yz");  // the buffered bytes moved along
}

TEST(TcpSocket, ConnectRefusedAndAcceptTimeOut) {
  TcpSocket listener;
  ASSERT_TRUE(listener.Listen("127.0.0.1", 0));
  const uint16_t port = listener.LocalPort();
  TcpSocket none = listener.Accept(kShort);
  EXPECT_FALSE(none.IsOpen());
  EXPECT_EQ(listener.LastError(), kSockTimedOut);
  listener.Close();

  TcpSocket client;
  EXPECT_FALSE(client.Connect("127.0.0.1", port, kWait));
  EXPECT_EQ(client.LastError(), kSockConnRefused);
  EXPECT_FALSE(client.IsOpen());
}

TEST(TcpSocket, ClosedSocketReportsConnectionLost) {
  TcpSocket s;
  EXPECT_EQ(s.RecvLine(kShort), "");
  EXPECT_TRUE(IsConnectionLost(s.LastError()));
  EXPECT_EQ(s.SendBuffer("a", 1), -1);
  EXPECT_TRUE(IsConnectionLost(s.LastError()));
  EXPECT_FALSE(s.CanWrite(kShort));
  EXPECT_FALSE(s.DeliveryRate().has_value());
}

}  // namespace
}  // namespace scr
