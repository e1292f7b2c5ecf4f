/*
 * One process-wide mutex, created on first use, shared by every caller.
 */
#include "service/TransactionLock.h"

namespace scr {

std::mutex& TransactionLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace scr
