#pragma once
// The one thread that carries every exchange with one data service, in the order
// the requests were given: the server's windows share one connection, so their
// requests must not overlap. A request that was aborted leaves the connection
// dropped; the next request connects again. Each request belongs to an owner (a query window, or
// 0 for the server itself); an owner's waiting requests can be dropped and its
// running one cancelled, which aborts the connection's current wait.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace scr {
class TdbProxySvBridge;
}

class TRequestThread {
 public:
  using Job = std::function<void()>;

  // bridge: the connection that Cancel aborts.
  explicit TRequestThread(scr::TdbProxySvBridge& bridge);
  // Cancels what runs, drops what waits and joins.
  ~TRequestThread();
  TRequestThread(const TRequestThread&) = delete;
  TRequestThread& operator=(const TRequestThread&) = delete;

  // False when the thread has ended (the server was disconnected): the job is
  // dropped and the caller answers for it.
  bool Post(uint64_t owner, Job job);
  // Drops the owner's waiting requests.
  void DropQueued(uint64_t owner);
  // Aborts the running request when it is the owner's; true when one was running.
  bool CancelRunning(uint64_t owner);
  bool IsRunning(uint64_t owner) const;
  // Drops every waiting request and aborts the running one.
  void CancelAll();
  // Cancels everything and ends the thread; later posts are dropped.
  void Stop();
  // Runs what waits, then ends the thread (after CancelAll, only what was posted
  // since: a goodbye, for example).
  void Finish();

 private:
  void Loop();

  scr::TdbProxySvBridge& bridge_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<uint64_t, Job>> queue_;
  bool running_ = false;
  uint64_t runningOwner_ = 0;
  bool stopping_ = false;
  bool finishing_ = false;
  std::thread thread_;
};
