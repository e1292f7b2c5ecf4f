#include "protocol/PackageChannel.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <thread>

#include "common/Log.h"
#include "common/TextCodec.h"
#include "platform/TcpSocket.h"

namespace scr {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLineReadMs = 20;
constexpr int kLineSleepMs = 10;
constexpr int kBodyReadMs = 1000;
constexpr int kBodySleepMs = 20;
constexpr int kLengthTries = 50;
constexpr int kLengthWritableMs = 20;
constexpr int kLengthSleepMs = 20;
constexpr int kChunkWritableMs = 1000;
constexpr int kSendTimeoutMs = 2000;
// Packets up to this body size go out in one send call: one wake-up of the peer
// instead of three.
constexpr size_t kWholePacketLimit = size_t{64} << 10;
// An absurd factor still gives a pause that a clock can hold; termination ends it earlier.
constexpr double kLongestPauseMs = 24.0 * 3600 * 1000;

// The sleep's share of a combined read-and-sleep wait that lasted elapsed ms.
int64_t CountedSleep(Clock::time_point start, int readMs, int sleepMs) {
  const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const double share = elapsed * sleepMs / (readMs + sleepMs);
  return std::clamp<int64_t>(std::llround(share), 0, sleepMs);
}

// A length line: trimmed, non-empty, decimal digits only, within a signed 32-bit value.
bool ParseLength(std::string_view line, int64_t& length) {
  while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') line.remove_prefix(1);
  while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
  if (line.empty()) return false;
  int64_t value = 0;
  for (const char c : line) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return false;
  }
  length = value;
  return true;
}

bool ContainsSuccess(std::string_view line) {
  static constexpr std::string_view kWord = "SUCCESS";
  if (line.size() < kWord.size()) return false;
  for (size_t i = 0; i + kWord.size() <= line.size(); ++i) {
    size_t k = 0;
    while (k < kWord.size() && std::toupper(static_cast<unsigned char>(line[i + k])) == kWord[k]) {
      ++k;
    }
    if (k == kWord.size()) return true;
  }
  return false;
}

// A small packet in one piece: the length line (when lengthText is not empty), the
// body and the trailer.
std::string WholePacket(std::string_view lengthText, std::string_view body) {
  const std::string sum = std::to_string(ByteSum(body));
  std::string packet;
  packet.reserve(lengthText.size() + body.size() + sum.size() + 2 * kLineEnd.size());
  if (!lengthText.empty()) packet.append(lengthText).append(kLineEnd);
  packet.append(body).append(sum).append(kLineEnd);
  return packet;
}

}  // namespace

// The buffer is not filled first: its pages cost memory only once a chunk used
// them, so a client of small requests does not hold half a MiB.
PackageChannel::PackageChannel(TcpSocket& socket, std::string logPrefix)
    : socket_(socket),
      logPrefix_(std::move(logPrefix)),
      buffer_(std::make_unique_for_overwrite<char[]>(kChunkSize)) {}

PackageChannel::~PackageChannel() = default;

bool PackageChannel::Lost() const {
  return IsConnectionLost(socket_.LastError());
}

int PackageChannel::ReceivePackage(std::string& text) {
  text.clear();
  // The client has read the previous answer and asked again: its pause is over.
  nextSendAt_ = {};
  int64_t waited = 0;

  // 1: skip lines until one holds only digits: the body length.
  int64_t length = -1;
  while (length < 0) {
    if (waited >= budgets_.lineWaitMs || Terminated()) return kReceiveNone;
    const auto start = Clock::now();
    const std::string line = socket_.RecvLine(kLineReadMs + kLineSleepMs);
    if (line.empty()) {
      waited += CountedSleep(start, kLineReadMs, kLineSleepMs);
    } else {
      ParseLength(line, length);
    }
    if (Lost()) return kReceiveLost;
  }

  // 2: the body, in reads of at most one chunk; memory grows with what arrived.
  std::string body;
  body.reserve(static_cast<size_t>(std::min<int64_t>(length, kChunkSize)));
  const auto total = static_cast<size_t>(length);
  int64_t idle = 0;
  while (body.size() < total && !Terminated()) {
    const size_t want = std::min(total - body.size(), kChunkSize);
    const auto start = Clock::now();
    const size_t got = socket_.RecvBuffer(buffer_.get(), want, kBodyReadMs + kBodySleepMs);
    if (got > 0) {
      body.append(buffer_.get(), got);
      idle = 0;
      continue;
    }
    if (Lost()) break;
    idle += CountedSleep(start, kBodyReadMs, kBodySleepMs);
    if (idle > budgets_.bodyIdleMs) break;
  }
  if (Lost()) return kReceiveLost;
  if (body.size() < total) return kReceiveIncomplete;

  // 3: the trailer, a line holding "SUCCESS" in any letter case.
  for (;;) {
    if (waited >= budgets_.lineWaitMs || Terminated()) return kReceiveNone;
    const auto start = Clock::now();
    const std::string line = socket_.RecvLine(kLineReadMs + kLineSleepMs);
    if (line.empty()) {
      waited += CountedSleep(start, kLineReadMs, kLineSleepMs);
    } else if (ContainsSuccess(line)) {
      break;
    }
    if (Lost()) return kReceiveLost;
  }

  // 4: the package text.
  std::string raw;
  if (!ZlibDecompress(body, raw, inflateLimit_)) return kReceiveBadBody;
  if (raw.empty()) return kReceiveNone;
  lastReceived_ = {body.size(), raw.size()};
  text = IsAscii(raw) ? std::move(raw) : Gb18030ToUtf8(raw);
  return kReceiveOk;
}

void PackageChannel::DrainInput() {
  // Only what has already arrived: the client waits for the answer and sends
  // nothing in between, so waiting for more would only delay every answer.
  char scratch[4096];
  while (!Terminated() && socket_.CanRead(0)) {
    if (socket_.RecvBuffer(scratch, sizeof scratch, 0) == 0) break;
  }
}

bool PackageChannel::Throttled() const {
  return std::nearbyint(transferFactor_) >= 1;  // halves to even; false for no number
}

bool PackageChannel::PauseAfterSend(long bytes) {
  if (!Throttled()) {
    nextSendAt_ = Clock::now() + std::chrono::milliseconds(1);
    return true;
  }
  const double ms =
      std::min(std::nearbyint(transferFactor_) * static_cast<double>(bytes) + 1, kLongestPauseMs);
  return pause_ ? pause_(ms) : Sleep(ms);
}

bool PackageChannel::Sleep(double ms) {
  nextSendAt_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double, std::milli>(ms));
  return WaitForSendSlot();
}

bool PackageChannel::WaitForSendSlot() {
  // Slept in slices so that a terminated worker is not held up.
  for (;;) {
    if (Terminated()) return false;
    const auto now = Clock::now();
    if (now >= nextSendAt_) return true;
    std::this_thread::sleep_for(
        std::min<Clock::duration>(nextSendAt_ - now, std::chrono::milliseconds(100)));
  }
}

bool PackageChannel::SendChunk(const char* data, size_t size, bool waitWritable) {
  size_t done = 0;
  while (done < size) {
    if (Terminated()) return false;
    if (waitWritable && !socket_.CanWrite(kChunkWritableMs)) {
      if (Lost()) return false;
      continue;
    }
    if (!WaitForSendSlot()) return false;
    const long n = socket_.SendBuffer(data + done, size - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
    if (!PauseAfterSend(n)) return false;
  }
  return true;
}

bool PackageChannel::SendPackage(std::string_view body) {
  if (body.empty()) {
    WriteLog(logPrefix_ + "数据集为空!");
    return false;
  }
  socket_.SetSendTimeout(kSendTimeoutMs);

  // The length line; after the last try the body goes out all the same. A small
  // packet goes out whole in one send call, its length line included.
  const bool whole = body.size() <= kWholePacketLimit && !Throttled();
  const std::string lengthText = std::to_string(body.size());
  if (whole) {
    // Mostly the socket takes a small packet at once: it goes out without a wait
    // for the socket to become writable first. When it takes nothing, the packet
    // waits as any other.
    DrainInput();
    if (!WaitForSendSlot()) return false;
    const std::string packet = WholePacket(lengthText, body);
    const long sent = socket_.SendNow(packet.data(), packet.size());
    if (sent > 0) return SendRest(packet, static_cast<size_t>(sent), body.size());
    if (sent < 0) return false;
  }
  bool lengthReady = false;
  for (int attempt = 0; attempt < kLengthTries; ++attempt) {
    if (socket_.CanWrite(kLengthWritableMs + kLengthSleepMs)) {
      if (!whole) socket_.SendText(lengthText, true);
      lengthReady = true;
      break;
    }
    if (Lost()) return false;
  }

  DrainInput();
  if (whole) return SendWhole(lengthReady ? lengthText : std::string_view(), body);

  const size_t fullChunks = body.size() / kChunkSize;
  for (size_t k = 0; k < fullChunks; ++k) {
    if (!SendChunk(body.data() + k * kChunkSize, kChunkSize, true)) return false;
    if (Lost()) return false;
  }
  const size_t rest = body.size() % kChunkSize;
  if (rest > 0 && !SendChunk(body.data() + fullChunks * kChunkSize, rest, false)) return false;
  if (Lost()) return false;
  return socket_.SendText(std::to_string(ByteSum(body)), true);
}

bool PackageChannel::SendWhole(std::string_view lengthText, std::string_view body) {
  const std::string packet = WholePacket(lengthText, body);
  if (!WaitForSendSlot()) return false;
  return SendRest(packet, 0, body.size());
}

bool PackageChannel::SendRest(std::string_view packet, size_t done, size_t bodySize) {
  while (done < packet.size()) {
    if (Terminated()) return false;
    const long n = socket_.SendBuffer(packet.data() + done, packet.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  PauseAfterSend(static_cast<long>(bodySize));
  return !Lost();
}

}  // namespace scr
