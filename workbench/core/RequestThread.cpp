/*
 * A single worker thread takes (owner, job) pairs from a queue guarded by a mutex. Loop waits on
 * the condition, runs one job outside the lock, and then marks that nothing is running. Stop
 * clears the queue, aborts the running job and joins. Finish lets the queue drain before it joins.
 * Cancelling by owner touches only that owner's queued entries or its running job.
 */
#include "workbench/core/RequestThread.h"

#include "client/DbProxySvBridge.h"

TRequestThread::TRequestThread(scr::TdbProxySvBridge& bridge)
    : bridge_(bridge), thread_([this] { Loop(); }) {}

TRequestThread::~TRequestThread() {
  Stop();
}

bool TRequestThread::Post(uint64_t owner, Job job) {
  {
    std::lock_guard lock(mutex_);
    // Once the thread is stopping or finishing, no more jobs are accepted.
    if (stopping_ || finishing_) return false;
    queue_.emplace_back(owner, std::move(job));
  }
  wake_.notify_one();
  return true;
}

void TRequestThread::DropQueued(uint64_t owner) {
  std::lock_guard lock(mutex_);
  std::erase_if(queue_, [owner](const auto& entry) { return entry.first == owner; });
}

bool TRequestThread::CancelRunning(uint64_t owner) {
  std::lock_guard lock(mutex_);
  if (!running_ || runningOwner_ != owner) return false;
  // The abort happens under the lock, so the running job cannot change between the check and the
  // abort.
  bridge_.Abort();
  return true;
}

bool TRequestThread::IsRunning(uint64_t owner) const {
  std::lock_guard lock(mutex_);
  return running_ && runningOwner_ == owner;
}

void TRequestThread::CancelAll() {
  std::lock_guard lock(mutex_);
  queue_.clear();
  if (running_) bridge_.Abort();
}

void TRequestThread::Finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void TRequestThread::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
    if (running_) bridge_.Abort();
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void TRequestThread::Loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || finishing_ || !queue_.empty(); });
      // Stopping exits at once. Finishing keeps running jobs until the queue is empty.
      if (stopping_ || queue_.empty()) return;
      runningOwner_ = queue_.front().first;
      job = std::move(queue_.front().second);
      queue_.pop_front();
      running_ = true;
      // An abort meant for an earlier request must not end this one.
      bridge_.ClearAbort();
    }
    try {
      // The job runs without the lock, so Post and the cancel calls can act while it runs.
      job();
    } catch (...) {
      // A request's failure is reported by the request itself; none ends the thread.
    }
    // An abort requested while the job ran is handled here, before the next job clears it.
    std::lock_guard lock(mutex_);
    running_ = false;
    // The wait that was aborted left the stream out of step: drop the connection.
    if (bridge_.AbortRequested()) bridge_.Disconnect();
  }
}
