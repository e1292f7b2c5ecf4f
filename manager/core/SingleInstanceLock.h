#pragma once
// One manager per set of status slots: an flock on a lock file named after the
// slots' prefix and the service's identity. The kernel drops the lock when the process ends, so a
// crashed manager never blocks the next one.
#include <string>
#include <utility>

namespace scr {

class TSingleInstanceLock {
 public:
  // identity: that of the watched service's slots (StatusSlotNames::Identity).
  explicit TSingleInstanceLock(std::string identity) : identity_(std::move(identity)) {}
  ~TSingleInstanceLock();
  TSingleInstanceLock(const TSingleInstanceLock&) = delete;
  TSingleInstanceLock& operator=(const TSingleInstanceLock&) = delete;

  // False when another process holds the lock (or the file cannot be opened).
  bool TryLock();
  // "/dev/shm/<SCRIVANE_SHM_PREFIX><identity>scrivanemgr.lock" (the temporary
  // folder when /dev/shm is missing).
  std::string LockFile() const;

 private:
  std::string identity_;
  int fd_ = -1;
};

}  // namespace scr
