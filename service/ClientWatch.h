#pragma once
// Watches the sockets of clients, on one thread for the whole service: when a
// client closes its end or its connection breaks, the callback of its watch runs
// (a worker cancels its running statement with it), so a client that went away
// does not keep a worker and a database busy. The callback runs again every
// 200 ms until the watch ends, for a statement that had not yet begun the first
// time.
//
// The sockets sit in an epoll set that reports only a closed or broken
// connection: a request arriving or an answer leaving wakes nobody, and beginning
// or ending a watch adds or removes its socket without waking the thread. A
// worker can therefore watch its client for the whole connection at no cost per
// request. Each watch holds a duplicate of the descriptor, so one socket may be
// watched more than once; the duplicate is closed when the watch ends.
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
  // intervals until Unwatch. Returns the id for Unwatch (0: the socket cannot be
  // watched, and onGone never runs).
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
  // Marks the watches whose peers went, from up to maxEvents epoll events.
  void MarkGone(int ready, const void* events);

  // Calls the callback of a gone peer; mutex_ is held on entry and on return.
  void Call(std::unique_lock<std::mutex>& lock, uint64_t id);

  struct Entry {
    int fd;  // the watch's own duplicate
    std::function<void()> onGone;
    bool gone = false;
  };
  std::mutex mutex_;
  std::condition_variable callbackDone_;
  std::map<uint64_t, Entry> entries_;
  uint64_t nextId_ = 1;
  uint64_t running_ = 0;  // the id whose callback runs now, 0 for none
  bool stop_ = false;
  int epollFd_ = -1;
  int wakeFd_ = -1;  // ends the thread's wait when the watch is destroyed
  std::thread thread_;
};

}  // namespace scr
