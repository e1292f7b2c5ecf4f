#pragma once
// Watches the sockets of clients whose requests are running, on one thread for the
// whole service: when a client closes its end or its connection breaks, the
// callback of its watch runs (a worker cancels its running statement with it), so
// a client that went away does not keep a worker and a database busy. The callback
// runs again every 200 ms until the watch ends, for a statement that had not yet
// begun the first time.
//
// Most requests end within a millisecond, thousands a second on a busy service, so
// the thread is not woken for each of them: while watches run it looks at the set
// again every kRescanMs, a new watch wakes it only when it sleeps without one, and
// an ended watch only when its socket is in the set being polled (its owner may
// close it next, and the poll would hold the connection open).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace scr {

class TClientWatch {
 public:
  static TClientWatch& Global();
  ~TClientWatch();
  TClientWatch(const TClientWatch&) = delete;
  TClientWatch& operator=(const TClientWatch&) = delete;

  // onGone runs on the watch thread once the peer of fd has gone, and again at
  // intervals until Unwatch. Returns the id for Unwatch.
  uint64_t Watch(int fd, std::function<void()> onGone);
  // After it returns, the callback of id is neither running nor will it run.
  void Unwatch(uint64_t id);

  // Watches a socket for a scope.
  class Scope {
   public:
    Scope(int fd, std::function<void()> onGone) : id_(Global().Watch(fd, std::move(onGone))) {}
    ~Scope() { Global().Unwatch(id_); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    uint64_t id_;
  };

 private:
  TClientWatch();
  void Run();
  void Wake();

  // Calls the callback of a gone peer; mutex_ is held on entry and on return.
  void Call(std::unique_lock<std::mutex>& lock, uint64_t id);

  struct Entry {
    int fd;
    std::function<void()> onGone;
    bool gone = false;
    bool polled = false;  // in the set the thread polls now
  };
  std::mutex mutex_;
  std::condition_variable callbackDone_;
  std::map<uint64_t, Entry> entries_;
  uint64_t nextId_ = 1;
  uint64_t running_ = 0;  // the id whose callback runs now, 0 for none
  bool stop_ = false;
  bool sleeping_ = false;  // the thread polls without a timeout: no watch was running
  int wakeFd_ = -1;
  std::thread thread_;
};

}  // namespace scr
