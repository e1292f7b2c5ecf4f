#pragma once
// Support of the hostile-input and fault tests: raw packets as a hostile client
// writes them, a client that watches what the service does with them, and a look
// at the service process (alive, memory).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "client/DbProxySvBridge.h"
#include "tests/integration/service_Support.h"

namespace scr::test {

// One client packet: the length line, the body as given and the "success" trailer.
inline std::string RawPacket(std::string_view body) {
  std::string packet = std::to_string(body.size());
  packet += kLineEnd;
  packet += body;
  packet += "success";
  packet += kLineEnd;
  return packet;
}

// A zlib stream of `size` zero bytes, compressed in slices so that the test never
// holds the inflated bytes.
inline std::string ZlibOfZeros(size_t size) {
  z_stream z{};
  if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) return {};
  std::string zeros(size_t{1} << 20, '\0');
  std::string out;
  char buffer[1 << 16];
  size_t left = size;
  int flush = Z_NO_FLUSH;
  while (flush != Z_FINISH) {
    const size_t take = std::min(left, zeros.size());
    left -= take;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(take);
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

// What the service did with what a client sent.
enum class Outcome { Answered, Closed, Silent };

inline const char* OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::Answered:
      return "answered";
    case Outcome::Closed:
      return "closed";
    case Outcome::Silent:
      return "silent";
  }
  return "?";
}

class HostileClient {
 public:
  bool Connect(uint16_t port) { return bridge_.Connect("127.0.0.1", std::to_string(port)); }
  // Raw bytes as they are; false once the service has closed the connection.
  bool SendRaw(std::string_view bytes) { return bridge_.Socket().SendText(bytes); }
  // A package text (compressed by the client transport) or an already compressed body.
  bool SendPackage(std::string_view text) { return bridge_.SendPackage(text); }
  bool SendBody(std::string_view body) { return bridge_.SendBody(body); }

  // Waits up to boundMs for a response packet or the end of the connection.
  Outcome Await(int boundMs, std::string* answer = nullptr) {
    bridge_.SetTimeOut(boundMs);
    std::string text;
    const int result = bridge_.ReceivePackage(text);
    if (result == TdbProxySvBridge::kOk) {
      if (answer) *answer = text;
      return Outcome::Answered;
    }
    if (result == TdbProxySvBridge::kConnectionLost || Closed(50)) return Outcome::Closed;
    return Outcome::Silent;
  }

  // True once the service has closed the connection (within the bound).
  bool Closed(int boundMs) {
    TcpSocket& socket = bridge_.Socket();
    if (!socket.IsOpen()) return true;
    return WaitUntil(
        [&] {
          char scratch[4096];
          socket.RecvBuffer(scratch, sizeof scratch, 20);
          return IsConnectionLost(socket.LastError());
        },
        boundMs);
  }

  // Ends the connection with a reset, as a killed process with unread input does.
  void Abort() {
    TcpSocket& socket = bridge_.Socket();
    if (!socket.IsOpen()) return;
    const linger hard{1, 0};
    ::setsockopt(socket.Fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket.Close();
  }
  void Close() { bridge_.Socket().Close(); }

  TdbProxySvBridge& Bridge() { return bridge_; }

 private:
  TdbProxySvBridge bridge_;
};

// True while the process is running (a zombie is not).
inline bool ProcessAlive(pid_t pid) {
  if (pid <= 0) return false;
  return ::waitpid(pid, nullptr, WNOHANG) == 0;
}

// A "VmRSS" or "VmHWM" figure of /proc/<pid>/status in KiB; -1 when unknown.
inline int64_t ProcessMemoryKiB(pid_t pid, std::string_view key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(std::string(key) + ":", 0) == 0)
      return std::strtoll(line.c_str() + key.size() + 1, nullptr, 10);
  }
  return -1;
}

}  // namespace scr::test
