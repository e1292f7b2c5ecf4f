/*
 * Carries readiness to two optional listeners. One is a pipe descriptor inherited through
 * SCRIVANE_READY_FD, which is written once and then closed. The other is systemd's datagram
 * notification socket, addressed afresh for each message. With neither present, every report does
 * nothing.
 */
#include "platform/ServiceReadiness.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace scr {

ServiceReadiness ServiceReadiness::FromEnvironment() {
  ServiceReadiness readiness;
  if (const char* fd = std::getenv(kReadyFdVariable)) {
    char* end = nullptr;
    long value = std::strtol(fd, &end, 10);
    // Only a whole decimal number from 3 to 65535 is accepted, so stdin, stdout and stderr are
    // never taken and later closed. The variable is removed in every case.
    if (end != fd && *end == '\0' && value > 2 && value < 65536) readiness.readyFd_ = int(value);
    unsetenv(kReadyFdVariable);
  }
  if (const char* socket = std::getenv("NOTIFY_SOCKET")) {
    readiness.notifySocket_ = socket;
    unsetenv("NOTIFY_SOCKET");
  }
  return readiness;
}

ServiceReadiness::~ServiceReadiness() {
  if (readyFd_ >= 0) ::close(readyFd_);
}

// The moved-from object gets -1, so only one of the two closes the descriptor.
ServiceReadiness::ServiceReadiness(ServiceReadiness&& other) noexcept
    : readyFd_(std::exchange(other.readyFd_, -1)), notifySocket_(std::move(other.notifySocket_)) {}

ServiceReadiness& ServiceReadiness::operator=(ServiceReadiness&& other) noexcept {
  if (this != &other) {
    if (readyFd_ >= 0) ::close(readyFd_);
    readyFd_ = std::exchange(other.readyFd_, -1);
    notifySocket_ = std::move(other.notifySocket_);
  }
  return *this;
}

void ServiceReadiness::Ready() {
  WritePipe("READY\n");
  Notify("READY=1");
}

void ServiceReadiness::Failed(std::string_view reason) {
  std::string line = "FAIL ";
  // Line breaks become blanks so the reason stays on one line: "bad\nport" goes out as "FAIL bad
  // port\n".
  for (char c : reason) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  WritePipe(line);
  std::string status = "STATUS=";
  // Drops the leading "FAIL " and the closing newline: for "FAIL x\n" (7 characters), substr(5, 1)
  // yields "x".
  status += line.substr(5, line.size() - 6);
  Notify(status);
}

void ServiceReadiness::Stopping() {
  Notify("STOPPING=1");
}

void ServiceReadiness::WritePipe(std::string_view message) {
  if (readyFd_ < 0) return;
  size_t done = 0;
  while (done < message.size()) {
    ssize_t n = ::write(readyFd_, message.data() + done, message.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  // One message only: the supervisor stops listening after it.
  ::close(readyFd_);
  readyFd_ = -1;
}

void ServiceReadiness::Notify(std::string_view state) const {
  if (notifySocket_.empty()) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that leaves no room in sun_path is not sent.
  if (notifySocket_.size() >= sizeof(address.sun_path)) return;
  std::memcpy(address.sun_path, notifySocket_.data(), notifySocket_.size());
  // The length counts only the path bytes and no terminator, as abstract names need.
  socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + notifySocket_.size());
  // A leading @ stands for the abstract namespace, whose names begin with a zero byte.
  if (address.sun_path[0] == '@') address.sun_path[0] = '\0';  // abstract namespace
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  ::sendto(fd, state.data(), state.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
           length);
  ::close(fd);
}

}  // namespace scr
