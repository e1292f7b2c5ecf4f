/*
 * Tests PackageChannel against a raw loopback peer. Incoming packets are a decimal length line, a
 * zlib body and a trailer line holding "success". The channel skips stray lines, reassembles split
 * segments, inflates the body and converts its text to UTF-8. It reports separate codes for bad
 * bodies, a lost peer, silence and a cut-off body, within budgets or until a terminate callback
 * fires. Outgoing packets carry the length, the raw body and a trailer of ByteSum in decimal, with
 * optional throttling pauses.
 */
#include "protocol/PackageChannel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/TcpSocket.h"
#include "protocol/ZlibCodec.h"

namespace scr {
namespace {

using namespace std::chrono_literals;
// The line terminator of the protocol: two 0x0F bytes.
const std::string kEnd("\x0F\x0F", 2);

// A connected pair over loopback: the service's socket and a raw peer that writes
// and reads bytes as a client (or a broken client) would.
class Loopback {
 public:
  // EXPECT instead of ASSERT, because a constructor cannot use gtest's fatal assertions.
  Loopback() {
    EXPECT_TRUE(listener_.Listen("127.0.0.1", 0));
    EXPECT_TRUE(peer.Connect("127.0.0.1", listener_.LocalPort()));
    service = listener_.Accept(5000);
    EXPECT_TRUE(service.IsOpen());
  }

  // Writes each piece with its own send call, pausing between them so that the
  // pieces arrive as separate segments.
  void SendPieces(const std::vector<std::string>& pieces) {
    for (const auto& p : pieces) {
      ASSERT_TRUE(WriteAll(p));
      // The pause keeps the pieces from being merged into one segment on the way.
      std::this_thread::sleep_for(5ms);
    }
  }
  bool WriteAll(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      // MSG_NOSIGNAL makes a send to a vanished peer fail with an error instead of raising
      // SIGPIPE.
      const ssize_t n = ::send(peer.Fd(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // Reads until the peer has n bytes or the connection ends.
  std::string ReadBytes(size_t n) {
    std::string out;
    std::vector<char> buf(1 << 16);
    while (out.size() < n) {
      // Reads are capped at the bytes still wanted, so nothing past n is taken from the socket.
      const ssize_t got = ::recv(peer.Fd(), buf.data(), std::min(buf.size(), n - out.size()), 0);
      // On an orderly close or an error, a shorter string comes back.
      if (got <= 0) break;
      out.append(buf.data(), static_cast<size_t>(got));
    }
    return out;
  }
  // Resets the connection (RST instead of FIN).
  void Reset() {
    // A linger of zero seconds makes the close send RST.
    linger l{1, 0};
    ::setsockopt(peer.Fd(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    peer.Close();
  }

  TcpSocket peer;
  TcpSocket service;

 private:
  TcpSocket listener_;
};

// Same seed, same letters, so a body's text can be rebuilt for comparison.
std::string Letters(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>('a' + rng() % 26);
  return s;
}

// A zlib stream of exactly size bytes (stored blocks), and the text it holds.
std::pair<std::string, std::string> BodyOfSize(size_t size) {
  // Level 0 gives stored blocks: 6 bytes of zlib header and checksum, plus 5 per block. For size
  // 64 that is one block of 53 letters, and 2 + 5 + 53 + 4 = 64. If the stream comes out a
  // different length, one more block is tried.
  for (size_t blocks = std::max<size_t>(1, size / 65541);; ++blocks) {
    // A size too small for any stream ends the loop with an empty pair, which the caller's size
    // check catches.
    if (size < 6 + 5 * blocks) break;
    const size_t n = size - 6 - 5 * blocks;
    const std::string text = Letters(n, static_cast<unsigned>(size));
    uLongf len = compressBound(static_cast<uLong>(n)) + 64;
    std::string body(len, '\0');
    compress2(reinterpret_cast<Bytef*>(body.data()), &len,
              reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(n), 0);
    body.resize(len);
    if (body.size() == size) return {body, text};
  }
  return {};
}

// The trailer follows the body directly, with no terminator between them. Packet("x") is "1",
// kEnd, "x", "success", kEnd.
std::string Packet(std::string_view body, std::string_view trailer = "success") {
  return std::to_string(body.size()) + kEnd + std::string(body) + std::string(trailer) + kEnd;
}

// Each call uses a fresh channel. Default budgets come from a value-initialized Budgets.
int Receive(Loopback& lb, std::string& text, PackageChannel::Budgets budgets = {}) {
  PackageChannel channel(lb.service, "[test] ");
  channel.SetBudgets(budgets);
  return channel.ReceivePackage(text);
}

class ReceiveBodySizes : public ::testing::TestWithParam<size_t> {};

TEST_P(ReceiveBodySizes, DeliversTheText) {
  const auto [body, text] = BodyOfSize(GetParam());
  ASSERT_EQ(body.size(), GetParam());
  Loopback lb;
  std::thread peer([&] { lb.WriteAll(Packet(body)); });
  std::string got;
  EXPECT_EQ(Receive(lb, got), PackageChannel::kReceiveOk);
  peer.join();
  EXPECT_EQ(got, text);
}

// Body sizes on both sides of 524288 bytes, plus one of 5 MiB.
INSTANTIATE_TEST_SUITE_P(Framing, ReceiveBodySizes,
                         ::testing::Values(size_t{64}, size_t{524287}, size_t{524288},
                                           size_t{524289}, size_t{5} << 20));

TEST(PackageChannelReceive, BodiesThatAreNoPackage) {
  struct Case {
    const char* name;
    std::string packet;
    int expected;
  };
  const Case cases[] = {
      {"zero length", "0" + kEnd + "success" + kEnd, PackageChannel::kReceiveBadBody},
      {"one byte", Packet("x"), PackageChannel::kReceiveBadBody},
      {"not zlib", Packet("definitely not a zlib stream"), PackageChannel::kReceiveBadBody},
      {"empty text", Packet(ZlibCompress("")), PackageChannel::kReceiveNone},
  };
  for (const auto& c : cases) {
    Loopback lb;
    lb.SendPieces({c.packet});
    // The pre-filled text shows that the output is cleared on every outcome.
    std::string got = "stale";
    EXPECT_EQ(Receive(lb, got), c.expected) << c.name;
    EXPECT_TRUE(got.empty()) << c.name;
  }
}

TEST(PackageChannelReceive, SkipsStrayLinesBeforeTheLength) {
  const std::string body = ZlibCompress("<package>x</package>");
  Loopback lb;
  // Before the real length, a trailer word, a negative number, an empty line and a number followed
  // by a letter are each skipped.
  lb.SendPieces({"success" + kEnd + "-5" + kEnd + kEnd + " 12a" + kEnd + Packet(body)});
  std::string got;
  EXPECT_EQ(Receive(lb, got), PackageChannel::kReceiveOk);
  EXPECT_EQ(got, "<package>x</package>");
}

TEST(PackageChannelReceive, ReassemblesAPacketSplitAtEveryPlace) {
  const std::string text = "<package><operation>SELECT</operation></package>";
  const std::string packet = Packet(ZlibCompress(text));
  // Every split into two segments, and the packet arriving byte by byte.
  for (size_t cut = 1; cut < packet.size(); ++cut) {
    Loopback lb;
    // The peer writes on its own thread, because Receive blocks until the packet is whole.
    std::thread peer([&] { lb.SendPieces({packet.substr(0, cut), packet.substr(cut)}); });
    std::string got;
    EXPECT_EQ(Receive(lb, got), PackageChannel::kReceiveOk) << "cut at " << cut;
    peer.join();
    EXPECT_EQ(got, text);
  }
  Loopback lb;
  std::thread peer([&] {
    std::vector<std::string> bytes;
    for (char c : packet) bytes.emplace_back(1, c);
    lb.SendPieces(bytes);
  });
  std::string got;
  EXPECT_EQ(Receive(lb, got), PackageChannel::kReceiveOk);
  peer.join();
  EXPECT_EQ(got, text);
}

TEST(PackageChannelReceive, AcceptsTheTrailerInAnyLetterCase) {
  const std::string body = ZlibCompress("<package/>");
  // The trailer need only contain the word, in any letter case, with other characters around it.
  for (const char* trailer : {"success", "SUCCESS", "Success", "xsUcCeSs!"}) {
    Loopback lb;
    lb.SendPieces({Packet(body, trailer)});
    std::string got;
    EXPECT_EQ(Receive(lb, got), PackageChannel::kReceiveOk) << trailer;
  }
  // Lines before the trailer that do not hold the word are dropped.
  Loopback lb;
  // The trailer field here spans three lines: "12345" and "succes" are dropped before "Success" is
  // taken.
  lb.SendPieces({Packet(body, std::string("12345") + kEnd + "succes" + kEnd + "Success")});
  std::string got;
  EXPECT_EQ(Receive(lb, got), PackageChannel::kReceiveOk);
}

TEST(PackageChannelReceive, ConvertsTheTextToUtf8) {
  const std::string gb = "<sqlstr>\xD6\xD0\xCE\xC4</sqlstr>";  // 中文 in GB18030
  Loopback lb;
  lb.SendPieces({Packet(ZlibCompress(gb))});
  std::string got;
  EXPECT_EQ(Receive(lb, got), PackageChannel::kReceiveOk);
  EXPECT_EQ(got, "<sqlstr>\xE4\xB8\xAD\xE6\x96\x87</sqlstr>");
}

TEST(PackageChannelReceive, RefusesATextAboveTheInflateLimit) {
  Loopback lb;
  lb.SendPieces({Packet(ZlibCompress(std::string(5000, 'a')))});
  PackageChannel channel(lb.service);
  // A limit one byte below the 5000-byte text makes the body bad.
  channel.SetInflateLimit(4999);
  std::string got;
  EXPECT_EQ(channel.ReceivePackage(got), PackageChannel::kReceiveBadBody);
}

TEST(PackageChannelReceive, PeerResetOrCloseMidBodyIsConnectionLost) {
  for (bool reset : {true, false}) {
    Loopback lb;
    // The packet announces 1000 body bytes but sends 10; then the peer goes away after 50 ms.
    lb.SendPieces({"1000" + kEnd + std::string(10, 'x')});
    std::thread peer([&] {
      std::this_thread::sleep_for(50ms);
      if (reset) {
        lb.Reset();
      } else {
        lb.peer.Close();
      }
    });
    std::string got;
    EXPECT_EQ(Receive(lb, got), PackageChannel::kReceiveLost) << (reset ? "reset" : "close");
    peer.join();
  }
}

TEST(PackageChannelReceive, BudgetsAndTermination) {
  {
    Loopback lb;  // nothing comes
    std::string got;
    // With the first budget short, silence before any packet ends as kReceiveNone.
    EXPECT_EQ(Receive(lb, got, {50, 500000}), PackageChannel::kReceiveNone);
  }
  {
    Loopback lb;  // a body that stops halfway
    lb.SendPieces({"100" + kEnd + "abc"});
    std::string got;
    // With the second budget short, a body that stops partway ends as kReceiveIncomplete.
    EXPECT_EQ(Receive(lb, got, {500000, 10}), PackageChannel::kReceiveIncomplete);
  }
  {
    Loopback lb;  // a trailer that never comes
    lb.SendPieces({"3" + kEnd + "abc"});
    std::string got;
    // A whole body with no trailer, under the short first budget, also ends as kReceiveNone.
    EXPECT_EQ(Receive(lb, got, {50, 500000}), PackageChannel::kReceiveNone);
  }
  {
    Loopback lb;
    std::atomic<bool> stop{false};
    PackageChannel channel(lb.service);
    // No budget is set here. Only the callback, which turns true after 50 ms, ends the wait.
    channel.SetTerminated([&] { return stop.load(); });
    std::thread t([&] {
      std::this_thread::sleep_for(50ms);
      stop = true;
    });
    std::string got;
    EXPECT_EQ(channel.ReceivePackage(got), PackageChannel::kReceiveNone);
    t.join();
  }
}

TEST(PackageChannelReceive, ReadsConsecutivePackets) {
  const std::string a = ZlibCompress("<a/>");
  const std::string b = ZlibCompress("<b/>");
  Loopback lb;
  // Both packets arrive in one segment, so the second must survive the first read taking bytes
  // beyond its own packet.
  lb.SendPieces({Packet(a) + Packet(b)});
  PackageChannel channel(lb.service);
  std::string got;
  EXPECT_EQ(channel.ReceivePackage(got), PackageChannel::kReceiveOk);
  EXPECT_EQ(got, "<a/>");
  EXPECT_EQ(channel.ReceivePackage(got), PackageChannel::kReceiveOk);
  EXPECT_EQ(got, "<b/>");
}

class SendBodySizes : public ::testing::TestWithParam<size_t> {};

TEST_P(SendBodySizes, SendsLengthBodyAndByteSum) {
  std::string body(GetParam(), '\0');
  std::mt19937 rng(7);
  for (auto& c : body) c = static_cast<char>(rng() | 0x80);  // high bytes: the sum wraps sooner
  const std::string expected =
      std::to_string(body.size()) + kEnd + body + std::to_string(ByteSum(body)) + kEnd;
  Loopback lb;
  std::string got;
  // The peer reads on a thread, because large sends wait for the reader to drain the socket.
  std::thread peer([&] { got = lb.ReadBytes(expected.size()); });
  PackageChannel channel(lb.service);
  EXPECT_TRUE(channel.SendPackage(body));
  peer.join();
  EXPECT_TRUE(got == expected) << "sizes " << got.size() << " and " << expected.size();
}

INSTANTIATE_TEST_SUITE_P(Framing, SendBodySizes,
                         ::testing::Values(size_t{1}, size_t{524287}, size_t{524288},
                                           size_t{524289}, size_t{18} << 20));

// A small packet goes out at once when the socket takes it; behind a full send
// buffer (a peer that has not read yet) it waits and goes out whole all the same.
TEST(PackageChannelSend, SmallPacketBehindAFullSendBufferWaitsAndGoesOutWhole) {
  Loopback lb;
  std::string filler;
  const std::string block(1 << 16, 'f');
  for (;;) {
    // SendNow takes what fits without waiting. It returns 0 once the send buffer is full, which
    // ends the filling.
    const long n = lb.service.SendNow(block.data(), block.size());
    ASSERT_GE(n, 0);
    if (n == 0) break;
    filler.append(block, 0, static_cast<size_t>(n));
  }
  const std::string body = "short answer";
  const std::string expected =
      filler + std::to_string(body.size()) + kEnd + body + std::to_string(ByteSum(body)) + kEnd;
  std::string got;
  std::thread peer([&] {
    // The delayed read makes SendPackage meet the full buffer first.
    std::this_thread::sleep_for(50ms);
    got = lb.ReadBytes(expected.size());
  });
  PackageChannel channel(lb.service);
  EXPECT_TRUE(channel.SendPackage(body));
  peer.join();
  EXPECT_TRUE(got == expected) << "sizes " << got.size() << " and " << expected.size();
}

TEST(PackageChannelSend, TrailerOfAWrappedSumIsNegative) {
  const std::string body(8421505, '\xFF');
  Loopback lb;
  std::string got;
  // 7 digits of length, kEnd, the body, 11 characters of trailer, kEnd. 8421505 × 255 =
  // 2147483775, which wraps to 2147483775 − 2^32 = −2147483521.
  const size_t total = 7 + 2 + body.size() + 11 + 2;
  std::thread peer([&] { got = lb.ReadBytes(total); });
  PackageChannel channel(lb.service);
  EXPECT_TRUE(channel.SendPackage(body));
  peer.join();
  EXPECT_EQ(got.substr(got.size() - 13), "-2147483521" + kEnd);
}

TEST(PackageChannelSend, EmptyBodyIsNotSent) {
  Loopback lb;
  PackageChannel channel(lb.service, "[1] ");
  // An empty body returns false and puts nothing on the wire.
  EXPECT_FALSE(channel.SendPackage(""));
  EXPECT_FALSE(lb.peer.CanRead(50));
}

TEST(PackageChannelSend, DropsPendingInputBeforeTheBody) {
  Loopback lb;
  lb.SendPieces({"stray bytes"});
  PackageChannel channel(lb.service);
  EXPECT_TRUE(channel.SendPackage("abc"));
  // The stray input was read away before the packet went out.
  EXPECT_FALSE(lb.service.CanRead(50));
  // The sum of "abc" is 97 + 98 + 99 = 294.
  EXPECT_EQ(lb.ReadBytes(1 + 2 + 3 + 3 + 2), "3" + kEnd + "abc294" + kEnd);
}

// A client that asks to be throttled is: after every send call of n body bytes the
// channel pauses r * n + 1 ms (r the factor rounded half to even), the last time
// before the trailer. Factor 0 sends a small answer whole, without a pause.
TEST(PackageChannelSend, TransferFactorPausesAfterEveryBodySend) {
  const std::string body(843, 'b');
  const std::string head = "843" + kEnd;
  const std::string packet = head + body + std::to_string(ByteSum(body)) + kEnd;
  const struct {
    double factor;
    int rounded;
  } cases[] = {{0, 0}, {1, 1}, {2.5, 2}, {3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    Loopback lb;
    PackageChannel channel(lb.service);
    channel.SetTransferFactor(c.factor);
    std::vector<double> pauses;
    bool trailerWaited = true;
    std::string got;
    // The hook stands in for the real pause. During each pause it drains the body bytes sent so
    // far and checks that no trailer follows within 20 ms. Returning true lets sending go on.
    channel.SetPause([&](double ms) {
      pauses.push_back(ms);
      got += lb.ReadBytes(head.size() + body.size() - got.size());
      trailerWaited = trailerWaited && !lb.peer.CanRead(20);
      return true;
    });
    ASSERT_TRUE(channel.SendPackage(body));
    got += lb.ReadBytes(packet.size() - got.size());
    EXPECT_EQ(got, packet);
    if (c.rounded == 0) {
      EXPECT_TRUE(pauses.empty());
      continue;
    }
    ASSERT_FALSE(pauses.empty());
    double total = 0;
    for (const double ms : pauses) total += ms;
    // Summed over all pauses: r × 843 body bytes plus 1 ms per pause. Factor 1 with the whole body
    // in one send gives 844.
    EXPECT_EQ(total, c.rounded * 843.0 + double(pauses.size()));
    EXPECT_TRUE(trailerWaited) << "the trailer went out before the pause";
  }
}

TEST(PackageChannelSend, AbandonsThePacketWhenThePeerIsGone) {
  Loopback lb;
  // After a reset and a short wait for the RST to arrive, a 4 MiB body cannot be taken whole, so
  // the send fails.
  lb.Reset();
  std::this_thread::sleep_for(20ms);
  PackageChannel channel(lb.service);
  EXPECT_FALSE(channel.SendPackage(std::string(size_t{4} << 20, 'x')));
}

}  // namespace
}  // namespace scr
