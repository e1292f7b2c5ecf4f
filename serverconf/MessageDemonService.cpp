/*
 * Runs Step on its own thread every kStepMs until Terminate. running_ and the thread are guarded
 * by mutex_, and wake_ cuts the wait short.
 */
#include "serverconf/MessageDemonService.h"

#include <malloc.h>

#include <chrono>

namespace scr {

TMessageDemonService::TMessageDemonService(int minMem, TBroadMessageHandler& handler)
    : minMem_(minMem), handler_(handler) {}

TMessageDemonService::~TMessageDemonService() {
  Terminate();
}

void TMessageDemonService::Resume() {
  std::lock_guard lock(mutex_);
  // A joinable thread, even one that has left its loop, blocks a second start until Terminate
  // joins it.
  if (running_ || thread_.joinable()) return;
  running_ = true;
  thread_ = std::thread([this] { Run(); });
}

void TMessageDemonService::Terminate() {
  {
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  wake_.notify_all();
  // Joining from the worker thread itself would throw, so in that case the thread is left
  // joinable.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool TMessageDemonService::Running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void TMessageDemonService::Step() {
  try {
    if (TrimEnabled()) malloc_trim(0);
  } catch (...) {
  }
  try {
    handler_.PublishLines();
    handler_.PublishStatus();
  } catch (...) {
  }
}

void TMessageDemonService::Run() {
  std::unique_lock lock(mutex_);
  while (running_) {
    // The lock is released during Step, so Running and Terminate are not held up by publishing.
    lock.unlock();
    Step();
    lock.lock();
    wake_.wait_for(lock, std::chrono::milliseconds(kStepMs), [this] { return !running_; });
  }
}

}  // namespace scr
