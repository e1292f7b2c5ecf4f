#include "tools/qbsql/PasswordPrompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace scr::qbsql {
namespace {

// Owns the terminal descriptor and puts the echo back however the read ends.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) == 0) {
      termios quiet = saved_;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      quiet.c_lflag |= ECHONL;
      restore_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
  }
  ~EchoOff() {
    if (restore_) tcsetattr(fd_, TCSAFLUSH, &saved_);
    close(fd_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool Active() const { return restore_; }

 private:
  int fd_;
  termios saved_{};
  bool restore_ = false;
};

}  // namespace

std::optional<std::string> PromptPassword(const std::string& prompt) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  EchoOff echoOff(fd);
  if (!echoOff.Active()) return std::nullopt;
  if (write(fd, prompt.data(), prompt.size()) < 0) return std::nullopt;
  std::string password;
  char c = 0;
  for (;;) {
    const ssize_t n = read(fd, &c, 1);
    if (n <= 0) {
      if (password.empty()) return std::nullopt;
      break;
    }
    if (c == '\n' || c == '\r') break;
    password += c;
  }
  return password;
}

}  // namespace scr::qbsql
