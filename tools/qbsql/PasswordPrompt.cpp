#include "tools/qbsql/PasswordPrompt.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace scr::qbsql {
namespace {

// What an interrupt during the prompt needs to put the terminal back.
int gTerminal = -1;
termios gSaved{};

void OnInterrupt(int) {
  tcsetattr(gTerminal, TCSANOW, &gSaved);
  (void)!write(gTerminal, "\n", 1);
  _exit(130);
}

// Owns the terminal descriptor; switches the echo off and puts it back however
// the prompt ends, Ctrl-C included (which ends the program, as at any prompt).
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &gSaved) != 0) return;
    gTerminal = fd_;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_);
    termios quiet = gSaved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    if (!active_) sigaction(SIGINT, &previous_, nullptr);
  }
  ~EchoOff() {
    if (active_) {
      tcsetattr(fd_, TCSAFLUSH, &gSaved);
      sigaction(SIGINT, &previous_, nullptr);
    }
    close(fd_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool Active() const { return active_; }

 private:
  int fd_;
  struct sigaction previous_ {};
  bool active_ = false;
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
