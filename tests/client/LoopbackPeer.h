#pragma once
// A listening socket on 127.0.0.1 and one accepted peer that runs a script in its
// own thread, for tests that drive the client against real loopback sockets.
#include <sys/socket.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "platform/TcpSocket.h"
#include "protocol/ZlibCodec.h"

namespace scr::test {

class LoopbackPeer {
 public:
  using Script = std::function<void(TcpSocket&)>;

  LoopbackPeer() {
    if (!listener_.Listen("127.0.0.1", 0)) throw std::runtime_error("listen failed");
  }
  ~LoopbackPeer() { Join(); }

  std::string Port() const { return std::to_string(listener_.LocalPort()); }

  // Accepts one connection and runs the script on it in a thread of its own.
  void Serve(Script script) {
    thread_ = std::thread([this, script = std::move(script)] {
      TcpSocket peer = listener_.Accept(10000);
      if (peer.IsOpen()) script(peer);
    });
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  TcpSocket listener_;
  std::thread thread_;
};

// The bytes of one packet as the service writes it: length line, body, checksum.
inline std::string ServicePacket(std::string_view body) {
  std::string out = std::to_string(body.size());
  out += kLineEnd;
  out += body;
  out += std::to_string(ByteSum(body));
  out += kLineEnd;
  return out;
}

// A zlib stream of stored blocks holding data: its size is exact and known.
inline std::string StoredZlib(std::string_view data) {
  std::string out("\x78\x01", 2);
  size_t pos = 0;
  do {
    const size_t len = std::min<size_t>(65535, data.size() - pos);
    const bool last = pos + len == data.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(len & 0xFF);
    out += static_cast<char>(len >> 8);
    out += static_cast<char>(~len & 0xFF);
    out += static_cast<char>((~len >> 8) & 0xFF);
    out.append(data.substr(pos, len));
    pos += len;
  } while (pos < data.size());
  uint32_t a = 1, b = 0;
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  const uint32_t adler = (b << 16) | a;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((adler >> shift) & 0xFF);
  return out;
}

// Content whose stored zlib stream is exactly bodySize bytes (bodySize >= 11).
inline size_t ContentForBodySize(size_t bodySize) {
  const size_t blocks = (bodySize - 6 + 65539) / 65540;
  return bodySize - 6 - 5 * blocks;
}

// Sends a reset instead of an orderly close.
inline void ResetConnection(TcpSocket& socket) {
  linger hard{1, 0};
  ::setsockopt(socket.Fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
  socket.Close();
}

// Reads one client packet (length line, body, "success" line); false on a failure.
inline bool ReadClientPacket(TcpSocket& socket, std::string& body, std::string& trailer) {
  std::string line;
  for (int i = 0; i < 500 && line.empty(); ++i) line = socket.RecvLine(20);
  if (line.empty()) return false;
  const size_t length = std::stoul(line);
  body.clear();
  std::string chunk(65536, '\0');
  while (body.size() < length) {
    const size_t got =
        socket.RecvBuffer(chunk.data(), std::min(chunk.size(), length - body.size()), 5000);
    if (got == 0) return false;
    body.append(chunk.data(), got);
  }
  trailer = socket.RecvLine(5000);
  return true;
}

}  // namespace scr::test
