/*
 * One watch thread serves every client socket. Each watch gets its own duplicate descriptor in an
 * epoll set, and the set also holds an eventfd that ends the wait on destruction. When a peer
 * goes, its event only sets the entry's gone flag under mutex_. After each wait the loop calls the
 * callback of every gone entry, with the lock released during each call. While any entry is gone,
 * the wait is capped so those callbacks repeat. Unwatch erases the entry and then blocks on
 * callbackDone_ until running_ no longer names that id.
 */
#include "service/ClientWatch.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <vector>

namespace scr {
namespace {

// The id of the wake descriptor's events; watches count from 1.
constexpr uint64_t kWakeId = 0;
// While any watch is marked gone, epoll_wait times out after this many milliseconds so the gone
// callbacks run again; with none gone the wait has no timeout.
constexpr int kRepeatMs = 200;
// Ready descriptors beyond this many are left for the next epoll_wait.
constexpr int kMaxEvents = 64;

}  // namespace

TClientWatch& TClientWatch::Global() {
  static TClientWatch watch;
  return watch;
}

TClientWatch::TClientWatch()
    : epollFd_(::epoll_create1(EPOLL_CLOEXEC)), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  // On either failure epollFd_ stays negative or is reset below, and every Watch then returns 0.
  if (epollFd_ < 0 || wakeFd_ < 0) return;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = kWakeId;
  // Without the wake descriptor in the set the destructor could not end the wait, so the set is
  // given up and later watches fail.
  if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &event) != 0) {
    ::close(epollFd_);
    epollFd_ = -1;
  }
}

TClientWatch::~TClientWatch() {
  {
    std::lock_guard lock(mutex_);
    // stop_ is set under the lock before the wake write, so the loop sees it as soon as its wait
    // returns.
    stop_ = true;
  }
  const uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof(one));
  if (thread_.joinable()) thread_.join();
  // The thread has been joined, so the duplicates of watches never ended can be closed without
  // racing a callback.
  for (const auto& [id, entry] : entries_) ::close(entry.fd);
  if (epollFd_ >= 0) ::close(epollFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

uint64_t TClientWatch::Watch(int fd, std::function<void()> onGone) {
  if (epollFd_ < 0) return 0;
  // The watch owns this close-on-exec duplicate; the caller may close its own descriptor without
  // affecting the epoll entry.
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return 0;
  std::lock_guard lock(mutex_);
  const uint64_t id = nextId_++;
  // Reported once: a closed or broken connection stays so.
  epoll_event event{};
  // EPOLLIN is not requested, so arriving data wakes nobody; EPOLLONESHOT disables the entry after
  // one report, and the gone flag repeats it instead.
  event.events = EPOLLRDHUP | EPOLLONESHOT;
  event.data.u64 = id;
  if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, own, &event) != 0) {
    ::close(own);
    return 0;
  }
  entries_[id] = Entry{own, std::move(onGone)};
  // The thread starts on the first successful watch, under the lock, so only one is ever created.
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  return id;
}

void TClientWatch::Unwatch(uint64_t id) {
  if (id == 0) return;
  std::unique_lock lock(mutex_);
  const auto it = entries_.find(id);
  if (it != entries_.end()) {
    ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, it->second.fd, nullptr);
    ::close(it->second.fd);
    entries_.erase(it);
  }
  // The entry is already erased, so Call cannot start it again; this waits out a callback of this
  // id that is in progress.
  callbackDone_.wait(lock, [&] { return running_ != id; });
}

void TClientWatch::MarkGone(int ready, const void* events) {
  const auto* list = static_cast<const epoll_event*>(events);
  for (int k = 0; k < ready; ++k) {
    const uint64_t id = list[k].data.u64;
    if (id == kWakeId) {
      uint64_t count;
      (void)!::read(wakeFd_, &count, sizeof(count));
      continue;
    }
    // An event of a watch that ended meanwhile finds no entry.
    const auto it = entries_.find(id);
    if (it != entries_.end()) it->second.gone = true;
  }
}

void TClientWatch::Run() {
  epoll_event events[kMaxEvents];
  std::vector<uint64_t> gone;
  std::unique_lock lock(mutex_);
  while (!stop_) {
    bool anyGone = false;
    // Computed under the lock, before it is released for the wait.
    for (const auto& [id, entry] : entries_) anyGone = anyGone || entry.gone;
    lock.unlock();
    const int ready = ::epoll_wait(epollFd_, events, kMaxEvents, anyGone ? kRepeatMs : -1);
    lock.lock();
    if (ready > 0) MarkGone(ready, events);
    gone.clear();
    for (const auto& [id, entry] : entries_)
      if (entry.gone) gone.push_back(id);
    // An id that Unwatch erased while an earlier callback ran is skipped by Call's lookup.
    for (const uint64_t id : gone) Call(lock, id);
  }
}

void TClientWatch::Call(std::unique_lock<std::mutex>& lock, uint64_t id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  // Copied so the callback stays valid if Unwatch erases the entry while the lock is released.
  std::function<void()> onGone = it->second.onGone;
  running_ = id;
  lock.unlock();
  try {
    onGone();
  } catch (...) {
    // The watch goes on for the other clients.
  }
  lock.lock();
  running_ = 0;
  // Wakes any Unwatch waiting for this id's callback to finish.
  callbackDone_.notify_all();
}

}  // namespace scr
