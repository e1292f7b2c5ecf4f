/*
 * Carries one request and one response over a TCP socket to the data service. A send drains stray
 * input, then writes the zlib body in one of two ways: whole, with its length line and "success"
 * trailer in one call, or as a length line, blocks of kChunkSize and the trailer. A receive runs a
 * state machine: a decimal length line, then exactly that many body bytes handed on while their
 * byte sum is kept, then a checksum line compared with the sum, before the body is inflated.
 * outOfStep_ marks a possibly unfinished exchange for the next Drain, and an eventfd lets Abort
 * from another thread cut a wait short.
 */
#include "client/DbProxySvBridge.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

#include "common/StringUtil.h"
#include "protocol/StreamInflater.h"
#include "protocol/ZlibCodec.h"

namespace scr {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLinePollMs = 20;        // one line read
constexpr int kLineIdleMs = 10;        // pause after a line poll that gave nothing
constexpr int kBodyIdleMs = 30;        // pause after a body read that gave nothing
constexpr int kMinChunkWaitMs = 1000;  // least wait of one body read
constexpr int kDrainWaitMs = 20;
constexpr int kSendTimeoutMs = 2000;
constexpr int kWritableMs = 500;
constexpr int kLengthLineTries = 3;
constexpr std::string_view kClientTrailer = "success";
// Packets up to this body size go out in one send call: one wake-up of the
// service instead of three.
constexpr size_t kWholePacketLimit = size_t{64} << 10;

// Decimal digits with an optional leading "-".
std::optional<int64_t> ParseChecksum(std::string_view text) {
  // Only an optional minus sign followed by digits passes: "-12" is parsed, while "+12" or "1a"
  // are refused before ParseInt64 sees them.
  if (text.empty()) return std::nullopt;
  const size_t digits = text.front() == '-' ? 1 : 0;
  if (!IsAllDigits(text.substr(digits))) return std::nullopt;
  return ParseInt64(text);
}

}  // namespace

// make_unique_for_overwrite leaves the chunk buffer unzeroed. The socket's buffers are sized to
// one chunk, and the socket polls wakeFd_ beside its own descriptor.
TdbProxySvBridge::TdbProxySvBridge()
    : chunk_(std::make_unique_for_overwrite<char[]>(kChunkSize)),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  socket_.SetBufferSizes(static_cast<int>(kChunkSize));
  socket_.SetWakeFd(wakeFd_);
}

TdbProxySvBridge::~TdbProxySvBridge() {
  socket_.Close();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

// Sets the flag, then adds 1 to the eventfd counter, making it readable so any poll watching it
// returns; a failed write is ignored.
void TdbProxySvBridge::Abort() {
  aborted_ = true;
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof(one));
  }
}

// Reading the eventfd resets its counter to zero, so it stops waking polls. With no pending abort,
// the nonblocking read just fails and is ignored.
void TdbProxySvBridge::ClearAbort() {
  if (wakeFd_ >= 0) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof(count));
  }
  aborted_ = false;
}

// All connection state is reset before trying, so a failed Connect leaves the bridge disconnected
// with the socket closed.
bool TdbProxySvBridge::Connect(const std::string& host, const std::string& port) {
  ClearAbort();
  instanceName_.clear();
  host_ = host;
  port_ = port;
  transferRate_ = 0.0;
  if (connected_ || socket_.IsOpen()) socket_.Close();
  connected_ = false;
  outOfStep_ = false;

  int error = 0;
  uint16_t portNumber = 0;
  const std::string_view portText = TrimView(port);
  auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), portNumber);
  // After trimming, the port must be all digits within 1..65535, so "80x" or "0" fail. A bad port
  // reports kSockHostNotFound without touching the network.
  if (ec != std::errc() || end != portText.data() + portText.size() || portNumber == 0) {
    error = kSockHostNotFound;
  } else if (!socket_.Connect(host, portNumber)) {
    // A failed connect that left no socket error still gets a nonzero code, so error != 0 alone
    // decides success.
    error = socket_.LastError() != 0 ? socket_.LastError() : kSockOther;
  }
  if (error != 0) {
    Note("连接服务器失败，出现错误号为:" + std::to_string(error));
    if (!socket_.TlsFailure().empty()) Note(socket_.TlsFailure());
    socket_.Close();
  } else {
    Note("connect to xchgsrv successfully!");
  }
  connected_ = error == 0;
  return connected_;
}

void TdbProxySvBridge::Disconnect() {
  instanceName_.clear();
  socket_.Close();
  connected_ = false;
}

// Only errors that IsConnectionLost accepts clear connected_; other errors leave it set.
bool TdbProxySvBridge::LostConnection() {
  if (IsConnectionLost(socket_.LastError())) {
    connected_ = false;
    return true;
  }
  return false;
}

void TdbProxySvBridge::Pause(int ms) {
  // A pause that ends early when the service sends something.
  if (socket_.IsOpen())
    socket_.CanRead(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Reads up to 4096 bytes at a time into chunk_ and throws them away. A read of 0 bytes ends the
// loop even if the socket polled readable. A connection found lost keeps outOfStep_ as it was.
void TdbProxySvBridge::Drain() {
  // In step, nothing can be on its way: take only what is already here. After an
  // unfinished exchange, wait for stragglers as long as they keep coming.
  const int wait = outOfStep_ ? kDrainWaitMs : 0;
  while (socket_.CanRead(wait)) {
    if (socket_.RecvBuffer(chunk_.get(), 4096, wait) == 0) break;
  }
  if (LostConnection()) return;
  outOfStep_ = false;
}

bool TdbProxySvBridge::SendBlock(const char* data, size_t size, bool writableTest) {
  // The socket may stay unwritable without reporting an error (a service that
  // stopped reading); give up once that has lasted for the wait budget.
  const int budget = std::max(timeOut_, kSendTimeoutMs);
  // With timeOut_ at 60000, a socket that stays unwritable is given up after 120 polls of 500 ms.
  // A failed send counts 2000 ms, and any send that takes bytes resets the count.
  int stalled = 0;
  size_t sent = 0;
  while (sent < size) {
    if (writableTest && !socket_.CanWrite(kWritableMs)) {
      if (LostConnection()) return false;
      stalled += kWritableMs;
    } else {
      const long n = socket_.SendBuffer(data + sent, size - sent);
      if (n > 0) {
        sent += static_cast<size_t>(n);
        stalled = 0;
        continue;
      }
      if (LostConnection()) return false;
      stalled += kSendTimeoutMs;
    }
    if (stalled >= budget) return false;
  }
  return true;
}

bool TdbProxySvBridge::ReadyToSend() {
  return socket_.CanWrite(1000) && !LostConnection();
}

bool TdbProxySvBridge::SendCompressedPackage(std::string_view body) {
  return ReadyToSend() && SendBody(body);
}

// A compression that throws leaves body empty, and SendBody sends nothing for an empty body.
bool TdbProxySvBridge::SendPackage(std::string_view text) {
  if (!ReadyToSend()) return false;
  std::string body;
  try {
    body = ZlibCompress(text, compression_);
  } catch (...) {
    body.clear();
  }
  return SendBody(body);
}

bool TdbProxySvBridge::SendBody(std::string_view body) {
  // Set when the packet was given up on a socket that stayed unwritable without
  // reporting an error.
  bool abandoned = false;
  try {
    if (!body.empty()) {
      Drain();
      socket_.SetSendTimeout(kSendTimeoutMs);
      // A small packet goes out whole in one send call, its length line included.
      const bool whole = body.size() <= kWholePacketLimit;
      bool lengthReady = false;
      // A large body sends its length line alone once the socket is writable; for a whole packet,
      // lengthReady only tells SendWhole to put the line in front. If all three 500 ms waits fail,
      // a whole packet goes without a length line, and a large one goes in blocks without it.
      for (int tries = 0; tries < kLengthLineTries; ++tries) {
        if (socket_.CanWrite(kWritableMs)) {
          if (!whole) socket_.SendText(std::to_string(body.size()), true);
          lengthReady = true;
          break;
        }
        if (LostConnection()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kWritableMs));
      }
      // abandoned becomes true for any false result, whether from a stall or from a lost
      // connection.
      abandoned = whole ? !SendWhole(lengthReady, body) : !SendInBlocks(body);
    }
  } catch (...) {
    // A failure shows in the socket's last error below.
  }
  const int error = socket_.LastError();
  if (IsConnectionLost(error)) connected_ = false;
  // Success needs both no socket error and a packet that was not given up; anything else sets
  // outOfStep_.
  if (error == 0 && !abandoned) {
    outOfStep_ = false;
    return true;
  }
  outOfStep_ = true;
  return false;
}

bool TdbProxySvBridge::SendWhole(bool withLength, std::string_view body) {
  std::string packet;
  packet.reserve(body.size() + 32);
  if (withLength) packet.append(std::to_string(body.size())).append(kLineEnd);
  packet.append(body).append(kClientTrailer).append(kLineEnd);
  // Drained again after the packet is built, so bytes that arrived meanwhile are not taken as the
  // answer.
  Drain();
  if (LostConnection()) return false;
  return SendBlock(packet.data(), packet.size(), false);
}

bool TdbProxySvBridge::SendInBlocks(std::string_view body) {
  Drain();
  // For example, a body of 1,200,000 bytes is two full blocks of 524,288 bytes and a rest of
  // 151,424.
  const size_t fullBlocks = body.size() / kChunkSize;
  const size_t rest = body.size() % kChunkSize;
  bool ok = !IsConnectionLost(socket_.LastError());
  for (size_t i = 0; ok && i < fullBlocks; ++i) {
    std::copy_n(body.data() + i * kChunkSize, kChunkSize, chunk_.get());
    Drain();
    // Full blocks wait for writability before each try; the rest is sent without that test.
    ok = SendBlock(chunk_.get(), kChunkSize, true);
  }
  if (ok && rest > 0) {
    std::copy_n(body.data() + fullBlocks * kChunkSize, rest, chunk_.get());
    ok = SendBlock(chunk_.get(), rest, false);
  }
  if (ok) {
    Drain();
    ok = socket_.SendText(kClientTrailer, true);
  }
  return ok;
}

// A line that is only whitespace counts as nothing. waitCounter still grows by 10 even when the
// pause is skipped because the connection is lost.
std::string TdbProxySvBridge::PollLine(int& waitCounter) {
  std::string line = socket_.RecvLine(kLinePollMs);
  if (TrimView(line).empty()) {
    if (!IsConnectionLost(socket_.LastError())) Pause(kLineIdleMs);
    waitCounter += kLineIdleMs;
    return std::string();
  }
  return line;
}

int TdbProxySvBridge::ReceiveBody(int32_t length, const PieceSink& take) {
  const auto started = Clock::now();
  const auto want = static_cast<size_t>(length);
  // The per-read wait is the last transferRate_ times kChunkSize, clamped to 1000 ms at least. For
  // example, a rate of 0.005 gives 2621 ms, and 0.0 after Connect gives 1000.
  const double scaled = std::nearbyint(transferRate_ * static_cast<double>(kChunkSize));
  const int chunkWait = static_cast<int>(std::clamp(scaled, double{kMinChunkWaitMs}, 2.0e9));
  int result = kOk;
  int idle = 0;
  size_t received = 0;
  while (received < want) {
    const size_t ask = std::min(want - received, kChunkSize);
    const size_t got = socket_.RecvBuffer(chunk_.get(), ask, chunkWait);
    if (got > 0) {
      // take gets a view into chunk_, which the next read overwrites, so take must copy whatever
      // it keeps.
      take(std::string_view(chunk_.get(), got));
      received += got;
      bytesReceived_ += static_cast<int64_t>(got);
      idle = 0;
      continue;
    }
    if (IsConnectionLost(socket_.LastError())) {
      result = kConnectionLost;
      break;
    }
    // idle counts only the 30 ms pauses, not the chunkWait spent in RecvBuffer. With timeOut_ at
    // 60000, a silent socket is given up after 2001 pauses.
    Pause(kBodyIdleMs);
    idle += kBodyIdleMs;
    if (idle > timeOut_) {
      result = kTimedOut;
      break;
    }
  }
  if (socket_.LastError() != 0) Note("网络错误码为:" + std::to_string(socket_.LastError()));
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
  // The rate is set only when the transfer took more milliseconds than it had bytes; otherwise it
  // is 0, and the next chunk wait falls back to 1000 ms.
  transferRate_ =
      elapsed > length ? static_cast<double>(length) / static_cast<double>(elapsed) : 0.0;
  return result;
}

int TdbProxySvBridge::ReceivePackage(std::string& text) {
  return ReceivePackage(text, [](std::string_view raw, std::string& out) { out.assign(raw); });
}

int TdbProxySvBridge::ReceivePackage(std::string& text, const TextConverter& convert) {
  std::string body;
  // The whole body is collected before inflating, so maxPackageSize_ bounds the text. empty takes
  // its value from the last piece handed over and stays true if none was.
  const int code = ReceiveChecked([&body](std::string_view piece) { body.append(piece); });
  if (code != kOk) return code;
  bool inflated = false;
  bool empty = true;
  try {
    inflated = ZlibDecompressTo(
        body,
        [&](std::string_view raw) {
          empty = raw.empty();
          convert(raw, text);
        },
        maxPackageSize_);
  } catch (...) {
    inflated = false;
  }
  return Inflated(inflated, empty);
}

int TdbProxySvBridge::ReceivePackageStreamed(const PieceSink& take) {
  // A failure of the text's taker counts as a body that does not inflate; the
  // packet is still received to its end so that the connection stays in step.
  bool takerFailed = false;
  StreamInflater inflater(
      [&](std::string_view raw) {
        if (takerFailed) return;
        try {
          take(raw);
        } catch (...) {
          takerFailed = true;
        }
      },
      maxStreamedSize_);
  const int code = ReceiveChecked([&inflater](std::string_view piece) { inflater.Feed(piece); });
  if (code != kOk) return code;
  return Inflated(inflater.Finish() && !takerFailed, inflater.TextSize() == 0);
}

int TdbProxySvBridge::Inflated(bool inflated, bool empty) {
  // For example, a body that inflates to no text gives kTimedOut. Only kOk clears outOfStep_, so a
  // failure keeps the flag that ReceiveChecked set.
  const int result = !inflated ? kDecompressFailed : empty ? kTimedOut : kOk;
  if (result == kOk) outOfStep_ = false;
  return result;
}

int TdbProxySvBridge::ReceiveChecked(const PieceSink& take) {
  // outOfStep_ is set for the whole receive, so a body or checksum failure leaves the next Drain
  // waiting for stragglers.
  receiveState_ = ReceiveState::WaitLength;
  outOfStep_ = true;
  int result = kTimedOut;
  int waitCounter = 0;
  int32_t length = 0;
  // The sum of the body's bytes, summed as they arrive (see ByteSum).
  uint32_t sum = 0;
  const PieceSink summed = [&](std::string_view piece) {
    sum += static_cast<uint32_t>(ByteSum(piece));
    take(piece);
  };
  // waitCounter grows only in the idle pauses of line polls. The body read has its own timeOut_
  // bound inside ReceiveBody and does not use up this budget.
  while (waitCounter < timeOut_) {
    switch (receiveState_) {
      case ReceiveState::WaitLength: {
        if (LostConnection()) return kConnectionLost;
        const std::string line = PollLine(waitCounter);
        const std::string_view trimmed = TrimView(line);
        // A line with anything but digits, or a value ParseInt32 rejects, is ignored and polling
        // goes on.
        if (!trimmed.empty() && IsAllDigits(trimmed)) {
          if (auto value = ParseInt32(trimmed)) {
            length = *value;
            bytesAnnounced_ += length;
            receiveState_ = ReceiveState::Body;
          }
        }
        break;
      }
      case ReceiveState::Body: {
        const int code = ReceiveBody(length, summed);
        if (code != kOk) {
          result = code;
          receiveState_ = ReceiveState::Failed;
        } else {
          receiveState_ = ReceiveState::Checksum;
        }
        break;
      }
      case ReceiveState::Checksum: {
        const std::string line = PollLine(waitCounter);
        const std::string_view trimmed = TrimView(line);
        if (trimmed.empty()) break;
        const auto expected = ParseChecksum(trimmed);
        // The sum wraps in 32 bits and is compared as a signed value, so a checksum line of "-5"
        // matches a sum of 4294967291.
        if (expected && *expected == static_cast<int32_t>(sum)) {
          Note("crc check ok！");
          return kOk;
        }
        // Any other non-blank line fails the checksum, not just a wrong number.
        result = kChecksumFailed;
        receiveState_ = ReceiveState::Failed;
        break;
      }
      case ReceiveState::Failed:
        if (result == kConnectionLost) connected_ = false;
        return result;
    }
    if (LostConnection()) {
      Note("最后错误码为:" + std::to_string(socket_.LastError()));
      return kConnectionLost;
    }
  }
  // Reached when waitCounter passes timeOut_ while waiting for a line; result is still kTimedOut
  // then.
  return result;
}

}  // namespace scr
