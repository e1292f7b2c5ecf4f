#pragma once
// Watches the sockets of clients whose requests are running, on one thread for the
// whole service: when a client closes its end or its connection breaks, the
// callback of its watch runs (a worker cancels its running statement with it), so
// a client that went away does not keep a worker and a database busy.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <condition_variable>
#include <thread>

namespace scr {

class TClientWatch {
 public:
  static TClientWatch& Global();
  ~TClientWatch();
  TClientWatch(const TClientWatch&) = delete;
  TClientWatch& operator=(const TClientWatch&) = delete;

  // onGone runs once, on the watch thread, when the peer of fd has gone, unless
  // Unwatch came first. Returns the id for Unwatch.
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

  struct Entry {
    int fd;
    std::function<void()> onGone;
  };
  std::mutex mutex_;
  std::condition_variable callbackDone_;
  std::map<uint64_t, Entry> entries_;
  uint64_t nextId_ = 1;
  uint64_t running_ = 0;  // the id whose callback runs now, 0 for none
  bool stop_ = false;
  int wakeFd_ = -1;
  std::thread thread_;
};

}  // namespace scr
