#include "service/ClientWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace scr {

TClientWatch& TClientWatch::Global() {
  static TClientWatch watch;
  return watch;
}

TClientWatch::TClientWatch() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TClientWatch::~TClientWatch() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  Wake();
  if (thread_.joinable()) thread_.join();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void TClientWatch::Wake() {
  const uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof(one));
}

uint64_t TClientWatch::Watch(int fd, std::function<void()> onGone) {
  uint64_t id;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    entries_[id] = Entry{fd, std::move(onGone)};
    if (!thread_.joinable() && wakeFd_ >= 0) thread_ = std::thread([this] { Run(); });
    if (!sleeping_) return id;
  }
  Wake();
  return id;
}

void TClientWatch::Unwatch(uint64_t id) {
  std::unique_lock lock(mutex_);
  const auto it = entries_.find(id);
  const bool polled = it != entries_.end() && it->second.polled;
  if (it != entries_.end()) entries_.erase(it);
  callbackDone_.wait(lock, [&] { return running_ != id; });
  lock.unlock();
  // The poll set still holds the descriptor, which its owner may close now.
  if (polled) Wake();
}

void TClientWatch::Run() {
  constexpr int kRepeatMs = 200;
  constexpr int kRescanMs = 50;
  std::vector<pollfd> fds;
  std::vector<uint64_t> ids;
  std::unique_lock lock(mutex_);
  while (!stop_) {
    fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
    ids.assign(1, 0);
    bool anyGone = false;
    for (auto& [id, entry] : entries_) {
      anyGone = anyGone || entry.gone;
      if (entry.gone) continue;
      entry.polled = true;
      // Only a closed or broken connection counts: a client may send its next
      // request before this answer is out.
      fds.push_back(pollfd{entry.fd, POLLRDHUP, 0});
      ids.push_back(id);
    }
    sleeping_ = entries_.empty();
    const int timeout = anyGone ? kRepeatMs : (sleeping_ ? -1 : kRescanMs);
    lock.unlock();
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      uint64_t count;
      (void)!::read(wakeFd_, &count, sizeof(count));
    }
    lock.lock();
    sleeping_ = false;
    for (size_t k = 1; ready > 0 && k < fds.size(); ++k) {
      if (!(fds[k].revents & (POLLRDHUP | POLLHUP | POLLERR))) continue;
      auto it = entries_.find(ids[k]);
      if (it != entries_.end() && it->second.fd == fds[k].fd) it->second.gone = true;
    }
    std::vector<uint64_t> gone;
    for (const auto& [id, entry] : entries_)
      if (entry.gone) gone.push_back(id);
    for (const uint64_t id : gone) Call(lock, id);
  }
}

void TClientWatch::Call(std::unique_lock<std::mutex>& lock, uint64_t id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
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
  callbackDone_.notify_all();
}

}  // namespace scr
