#include "client/RowReaderThread.h"

#include <system_error>

namespace scr {
namespace {

// Pieces are up to a few hundred KiB of text: a few MiB in the queue at most.
constexpr size_t kQueuedPieces = 8;
// The second thread starts once this much text has come: for a small answer
// starting it costs more than it saves (tens of microseconds a query).
constexpr size_t kThreadFrom = size_t{1} << 20;

}  // namespace

RowReaderThread::RowReaderThread(RowStreamReader& stream) : stream_(stream) {}

void RowReaderThread::StartThread() {
  threadTried_ = true;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No second thread: the rows are read on the caller's thread.
  }
}

RowReaderThread::~RowReaderThread() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

bool RowReaderThread::Read(std::string_view text) {
  if (failed_) return false;
  try {
    stream_.Feed(text);
  } catch (...) {
    failed_ = true;
  }
  return !failed_;
}

void RowReaderThread::Feed(std::string_view text) {
  fed_ += text.size();
  if (!threadTried_ && fed_ > kThreadFrom) StartThread();
  if (!thread_.joinable()) {
    Read(text);
    return;
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < kQueuedPieces; });
  std::string piece;
  if (!spare_.empty()) {
    piece = std::move(spare_.back());
    spare_.pop_back();
  }
  piece.assign(text);
  queue_.push_back(std::move(piece));
  lock.unlock();
  changed_.notify_all();
}

void RowReaderThread::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !queue_.empty() || ended_; });
    if (queue_.empty()) break;
    std::string piece = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    changed_.notify_all();
    // After a failure the rest is taken off the queue unread, so the feeder never waits.
    if (!failed_) Read(piece);
    lock.lock();
    piece.clear();
    spare_.push_back(std::move(piece));
  }
  if (complete_) {
    lock.unlock();
    FinishReading();
  }
}

void RowReaderThread::FinishReading() {
  if (failed_) return;
  try {
    stream_.Finish();
  } catch (...) {
    failed_ = true;
  }
}

bool RowReaderThread::Finish() {
  if (!thread_.joinable()) {
    FinishReading();
    return !failed_;
  }
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    complete_ = true;
  }
  changed_.notify_all();
  thread_.join();
  return !failed_;
}

}  // namespace scr
