/*
 * Keeps a map of armed deadlines keyed by increasing ids, served by one background thread that
 * starts with the singleton. Arm and Disarm change the map under the mutex and wake the thread.
 * The thread fires due callbacks while still holding the mutex, then sleeps until the nearest
 * remaining deadline. WatchdogScope ties one Arm to a scope and calls Disarm when the scope ends.
 */
#include "platform/db/StatementWatchdog.h"

namespace scr {

StatementWatchdog& StatementWatchdog::Instance() {
  static StatementWatchdog instance;
  return instance;
}

// thread_ is declared last, so every other member is initialised before Run starts to use them.
StatementWatchdog::StatementWatchdog() : thread_([this] { Run(); }) {}

StatementWatchdog::~StatementWatchdog() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

uint64_t StatementWatchdog::Arm(Clock::time_point deadline, std::function<void()> onExpiry) {
  uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    entries_.emplace(id, Entry{deadline, std::move(onExpiry)});
  }
  // Wakes Run so that a deadline earlier than the one it is sleeping towards is taken into
  // account.
  wake_.notify_all();
  return id;
}

void StatementWatchdog::Disarm(uint64_t id) {
  // The callbacks run under the mutex, so taking it waits for a running one.
  std::lock_guard lock(mutex_);
  entries_.erase(id);
}

void StatementWatchdog::Run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    // next stays at max when nothing is armed, and the thread then waits with no time limit.
    Clock::time_point next = Clock::time_point::max();
    const Clock::time_point now = Clock::now();
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->second.deadline <= now) {
        // A due entry is erased after its callback has run; an early or spurious wake just loops
        // and recomputes next.
        it->second.onExpiry();
        it = entries_.erase(it);
      } else {
        if (it->second.deadline < next) next = it->second.deadline;
        ++it;
      }
    }
    if (next == Clock::time_point::max()) {
      wake_.wait(lock);
    } else {
      wake_.wait_until(lock, next);
    }
  }
}

WatchdogScope::WatchdogScope(int seconds, std::function<void()> onExpiry) {
  // id_ stays 0, a value no id takes since nextId_ starts at 1, so the destructor skips Disarm.
  if (seconds <= 0) return;
  id_ = StatementWatchdog::Instance().Arm(
      StatementWatchdog::Clock::now() + std::chrono::seconds(seconds), std::move(onExpiry));
}

WatchdogScope::~WatchdogScope() {
  if (id_ != 0) StatementWatchdog::Instance().Disarm(id_);
}

}  // namespace scr
