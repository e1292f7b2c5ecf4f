#pragma once
// TRANSACTION and TRANSACTION_DOUBLE of all workers run one at a time in the whole
// service, also when they work on different databases.
#include <mutex>

namespace scr {

std::mutex& TransactionLock();

}  // namespace scr
