#pragma once
// A test client that speaks the packet framing by hand over a real socket, so the
// tests see exactly what the service puts on the wire.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "common/StringUtil.h"
#include "platform/TcpSocket.h"
#include "protocol/ZlibCodec.h"

namespace scr::test {

// Polls the condition until it holds or the bound runs out; a bound, not a timing check.
inline bool WaitUntil(const std::function<bool()>& condition, int boundMs = 30000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A port that was free a moment ago on the loopback address.
inline uint16_t FreePort() {
  TcpSocket probe;
  if (!probe.Listen("127.0.0.1", 0)) return 0;
  return probe.LocalPort();
}

class RawClient {
 public:
  bool Connect(uint16_t port) { return socket_.Connect("127.0.0.1", port, 10000); }

  bool SendRaw(std::string_view bytes) { return socket_.SendText(bytes); }

  // One client packet: length line, compressed body, "success" trailer.
  bool Send(std::string_view text) {
    std::string body = ZlibCompress(text);
    return socket_.SendText(std::to_string(body.size()), true) && socket_.SendText(body) &&
           socket_.SendText("success", true);
  }

  // One service packet, checked and decompressed; nothing when the connection ended
  // or no packet came within the bound.
  std::optional<std::string> Receive(int boundMs = 30000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    auto left = [&] {
      return int(std::max<long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                       deadline - std::chrono::steady_clock::now())
                                       .count()));
    };
    std::string line;
    while (line.empty()) {
      if (left() == 0 || IsConnectionLost(socket_.LastError())) return std::nullopt;
      line = socket_.RecvLine(std::min(left(), 200));
    }
    auto length = ParseInt32(line);
    if (!length || *length < 0) return std::nullopt;
    std::string body;
    while (int(body.size()) < *length) {
      if (left() == 0) return std::nullopt;
      char buffer[65536];
      size_t want = std::min(sizeof(buffer), size_t(*length) - body.size());
      size_t got = socket_.RecvBuffer(buffer, want, std::min(left(), 200));
      if (got == 0 && IsConnectionLost(socket_.LastError())) return std::nullopt;
      body.append(buffer, got);
    }
    std::string trailer;
    while (trailer.empty()) {
      if (left() == 0 || IsConnectionLost(socket_.LastError())) return std::nullopt;
      trailer = socket_.RecvLine(std::min(left(), 200));
    }
    if (trailer != std::to_string(ByteSum(body))) return std::nullopt;
    std::string text;
    if (!ZlibDecompress(body, text)) return std::nullopt;
    return text;
  }

  std::optional<std::string> Ask(std::string_view text) {
    if (!Send(text)) return std::nullopt;
    return Receive();
  }

  // True once the service has closed the connection (within the bound).
  bool WaitClosed(int boundMs = 30000) {
    return WaitUntil(
        [&] {
          char scratch[256];
          if (IsConnectionLost(socket_.LastError())) return true;
          socket_.RecvBuffer(scratch, sizeof(scratch), 50);
          return IsConnectionLost(socket_.LastError());
        },
        boundMs);
  }

  void Close() { socket_.Close(); }
  TcpSocket& Socket() { return socket_; }

 private:
  TcpSocket socket_;
};

}  // namespace scr::test
