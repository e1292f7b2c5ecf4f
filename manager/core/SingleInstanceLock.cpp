/*
 * Holds one open descriptor with an exclusive, non-blocking flock on a lock file named for the
 * prefix and identity. TryLock opens and locks the file once, and the destructor closes the
 * descriptor, which releases the lock.
 */
#include "manager/core/SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/SharedMemory.h"

namespace scr {

TSingleInstanceLock::~TSingleInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string TSingleInstanceLock::LockFile() const {
  // An unset prefix variable counts as empty, so the file name is then the identity followed by
  // the fixed suffix.
  const char* prefix = std::getenv(SharedMemory::kPrefixVariable);
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::is_directory("/dev/shm", ignored)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path(ignored);
  return (folder / (std::string(prefix ? prefix : "") + identity_ + "scrivanemgr.lock")).string();
}

bool TSingleInstanceLock::TryLock() {
  // A second call after a success keeps the lock already held.
  if (fd_ >= 0) return true;
  const int fd = ::open(LockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // LOCK_NB makes a lock held elsewhere fail at once instead of waiting; the descriptor is closed
  // so a failed try keeps nothing open.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

}  // namespace scr
