/*
 * Keeps a pid file whose flock marks its holder as alive. Acquire opens or creates the file, takes
 * a non-blocking exclusive lock, then rewrites the file with this process's id. RunningPid probes
 * with a shared lock and reads the id only when that probe would block.
 */
#include "platform/ServicePidFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace scr {
namespace {

std::optional<pid_t> ReadPid(int fd) {
  char text[32] = {};
  // Reads at most 31 bytes from offset 0, leaving room for the terminator; strtol stops at the
  // newline. Empty, zero, negative or non-numeric text gives nothing.
  ssize_t n = ::pread(fd, text, sizeof(text) - 1, 0);
  if (n <= 0) return std::nullopt;
  char* end = nullptr;
  long pid = std::strtol(text, &end, 10);
  if (end == text || pid <= 0) return std::nullopt;
  return pid_t(pid);
}

}  // namespace

ServicePidFile::~ServicePidFile() {
  Release();
}

bool ServicePidFile::Acquire(std::string& error) {
  // A second Acquire on a file already held succeeds without touching it.
  if (fd_ >= 0) return true;
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot open pid file " + path_.string() + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    // The holder's id is read only for the message, as in "already running (pid 1234)".
    auto pid = ReadPid(fd);
    ::close(fd);
    if (err == EWOULDBLOCK)
      error = "already running" + (pid ? " (pid " + std::to_string(*pid) + ")" : std::string());
    else
      error = "cannot lock pid file " + path_.string() + ": " + std::strerror(err);
    return false;
  }
  std::string text = std::to_string(::getpid()) + "\n";
  // The file is truncated only after the lock is held, so a longer old id cannot leave trailing
  // digits.
  if (::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    error = "cannot write pid file " + path_.string() + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void ServicePidFile::Release() {
  if (fd_ < 0) return;
  // Unlinked while still locked, so a reader never sees our file unlocked with our pid.
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
  ::close(fd_);
  fd_ = -1;
}

std::optional<pid_t> ServicePidFile::RunningPid(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<pid_t> pid;
  // A shared lock that succeeds means no one holds the exclusive lock; it is dropped again at
  // close. Lock errors other than EWOULDBLOCK also give nothing.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) pid = ReadPid(fd);
  ::close(fd);
  return pid;
}

}  // namespace scr
