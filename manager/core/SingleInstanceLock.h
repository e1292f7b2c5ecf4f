#pragma once
// One manager per set of status slots: an flock on a lock file named after the
// slots' prefix. The kernel drops the lock when the process ends, so a crashed
// manager never blocks the next one.
#include <string>

namespace scr {

class TSingleInstanceLock {
 public:
  TSingleInstanceLock() = default;
  ~TSingleInstanceLock();
  TSingleInstanceLock(const TSingleInstanceLock&) = delete;
  TSingleInstanceLock& operator=(const TSingleInstanceLock&) = delete;

  // False when another process holds the lock (or the file cannot be opened).
  bool TryLock();
  // "/dev/shm/<SCRIVANE_SHM_PREFIX>scrivanemgr.lock" (the temporary folder when
  // /dev/shm is missing).
  static std::string LockFile();

 private:
  int fd_ = -1;
};

}  // namespace scr
