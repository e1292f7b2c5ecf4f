#pragma once
// One process-wide thread that fires a callback when a statement outlives its
// deadline, for back ends whose drivers cannot be trusted to honour a time-out.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace scr {

class StatementWatchdog {
 public:
  using Clock = std::chrono::steady_clock;

  static StatementWatchdog& Instance();
  ~StatementWatchdog();
  StatementWatchdog(const StatementWatchdog&) = delete;
  StatementWatchdog& operator=(const StatementWatchdog&) = delete;

  // onExpiry runs on the watchdog's thread once the deadline has passed, unless
  // Disarm came first. Returns the id for Disarm.
  uint64_t Arm(Clock::time_point deadline, std::function<void()> onExpiry);
  // After it returns, the callback of id is neither running nor will it run.
  void Disarm(uint64_t id);

 private:
  StatementWatchdog();
  void Run();

  struct Entry {
    Clock::time_point deadline;
    std::function<void()> onExpiry;
  };
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<uint64_t, Entry> entries_;
  uint64_t nextId_ = 1;
  bool stop_ = false;
  std::thread thread_;
};

// Arms the watchdog for a scope; seconds <= 0 arms nothing.
class WatchdogScope {
 public:
  WatchdogScope(int seconds, std::function<void()> onExpiry);
  ~WatchdogScope();
  WatchdogScope(const WatchdogScope&) = delete;
  WatchdogScope& operator=(const WatchdogScope&) = delete;

 private:
  uint64_t id_ = 0;
};

}  // namespace scr
