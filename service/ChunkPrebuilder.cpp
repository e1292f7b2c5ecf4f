/*
 * Append cuts the incoming bytes into chunks on the writer's thread and queues every completed
 * chunk after the first. Queue starts the single worker thread on first use. Run builds bodies
 * outside the lock and stores them in built_, and Take blocks while an index is still pending.
 * pending_ and built_ together bound the waiting chunks to maxWaiting_. A chunk turned away by
 * that bound, or whose build throws, is simply absent.
 */
#include "service/ChunkPrebuilder.h"

#include <algorithm>
#include <utility>

namespace scr {

ChunkPrebuilder::ChunkPrebuilder(size_t chunkSize, size_t maxWaiting, BuildBody build)
    : chunkSize_(chunkSize), maxWaiting_(maxWaiting), build_(std::move(build)) {}

ChunkPrebuilder::~ChunkPrebuilder() {
  {
    std::lock_guard lock(mutex_);
    // The thread exits at its next wait, while a chunk mid-build finishes into built_ and is freed
    // with the object; stop_ also releases waiting Take calls.
    stop_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ChunkPrebuilder::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    // Example: chunkSize 8, current_ holding 5, Append of 10 bytes: 3 bytes complete the chunk,
    // and the other 7 refill current_ before returning.
    const size_t take = std::min(bytes.size(), chunkSize_ - current_.size());
    current_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (current_.size() < chunkSize_) return;
    // The first chunk holds the header, which the writer completes last.
    if (nextIndex_ > 0) Queue(std::move(current_));
    current_.clear();
    ++nextIndex_;
  }
}

void ChunkPrebuilder::Queue(std::string bytes) {
  {
    std::lock_guard lock(mutex_);
    // Over the bound the chunk is dropped without being marked pending, so Take returns nothing
    // for it at once.
    if (pending_.size() + built_.size() >= maxWaiting_) return;
    pending_.insert(nextIndex_);
    queue_.emplace_back(nextIndex_, std::move(bytes));
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  changed_.notify_all();
}

void ChunkPrebuilder::Run() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    auto [index, bytes] = std::move(queue_.front());
    queue_.pop_front();
    // Building unlocked lets Append and Take go on meanwhile.
    lock.unlock();
    std::string body;
    try {
      body = build_(bytes);
    } catch (...) {
      body.clear();  // built from the file when it is asked for
    }
    lock.lock();
    pending_.erase(index);
    // An empty body counts as not built.
    if (!body.empty()) built_[index] = std::move(body);
    changed_.notify_all();
  }
}

std::optional<std::string> ChunkPrebuilder::Take(uint64_t index) {
  std::unique_lock lock(mutex_);
  // Waits only while the index is pending; an index never queued returns at once.
  changed_.wait(lock, [&] { return stop_ || !pending_.contains(index); });
  const auto it = built_.find(index);
  if (it == built_.end()) return std::nullopt;
  std::string body = std::move(it->second);
  built_.erase(it);
  return body;
}

}  // namespace scr
