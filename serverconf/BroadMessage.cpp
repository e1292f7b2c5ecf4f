/*
 * Keeps, for each status message, a queue of console lines and the fields of one status row, all
 * guarded by the single lock from StatusLock. Each setter and getter takes that lock for its
 * field. PostLine fills the queue, and PublishFirstLine, run on the publisher thread, moves one
 * line per call into the slot named after the message. MarkBusy and MarkFree read the clock before
 * they take the lock.
 */
#include "serverconf/BroadMessage.h"

#include <ctime>

#include "common/StringUtil.h"
#include "serverconf/BroadMessageHandler.h"

namespace scr {

namespace {

// Local hour and minute, such as "09:05"; the eight-byte buffer holds those five characters and
// the terminator.
std::string NowHourMinute() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[8];
  std::strftime(text, sizeof text, "%H:%M", &local);
  return text;
}

}  // namespace

std::mutex& StatusLock() {
  static std::mutex lock;
  return lock;
}

std::string TBroadMessage::Name() const {
  std::lock_guard lock(StatusLock());
  return name_;
}

void TBroadMessage::SetName(std::string name) {
  std::lock_guard lock(StatusLock());
  name_ = std::move(name);
}

void TBroadMessage::PostLine(std::string_view text) {
  if (TrimView(text).empty()) return;
  std::lock_guard lock(StatusLock());
  // With 5000 lines already queued, a new line first drops the oldest one, so the queue never
  // grows past kMaxQueuedLines.
  if (lines_.size() >= kMaxQueuedLines) lines_.pop_front();
  lines_.emplace_back(text);
}

void TBroadMessage::MarkBusy() {
  const std::string now = NowHourMinute();
  std::lock_guard lock(StatusLock());
  state_ = 1;
  startTime_ = now;
}

void TBroadMessage::MarkFree() {
  const std::string now = NowHourMinute();
  std::lock_guard lock(StatusLock());
  state_ = 0;
  endTime_ = now;
  // Because the TLS flag is cleared here, a later busy period reports TLS only if SetEncrypted is
  // called again.
  encrypted_ = false;
}

void TBroadMessage::SetEncrypted(bool encrypted) {
  std::lock_guard lock(StatusLock());
  encrypted_ = encrypted;
}

void TBroadMessage::SetRequestCount(int count) {
  std::lock_guard lock(StatusLock());
  requestCount_ = count;
}

void TBroadMessage::SetInstance(std::string instance) {
  std::lock_guard lock(StatusLock());
  instance_ = std::move(instance);
}

void TBroadMessage::SetIdleLimit(int milliseconds) {
  std::lock_guard lock(StatusLock());
  idleLimit_ = milliseconds;
}

int TBroadMessage::State() const {
  std::lock_guard lock(StatusLock());
  return state_;
}

int TBroadMessage::RequestCount() const {
  std::lock_guard lock(StatusLock());
  return requestCount_;
}

std::string TBroadMessage::Instance() const {
  std::lock_guard lock(StatusLock());
  return instance_;
}

size_t TBroadMessage::QueuedLines() const {
  std::lock_guard lock(StatusLock());
  return lines_.size();
}

TBroadMessageHandler* TBroadMessage::Owner() const {
  std::lock_guard lock(StatusLock());
  return owner_;
}

// The caller must hold StatusLock. Example: name "w1", busy since 09:30, no end time, 3 requests,
// instance "db1", idle limit 60000 and TLS give "w1;1;09:30;;3;db1;60000;TLS".
std::string TBroadMessage::StatusLineLocked() const {
  std::string line = name_;
  line += ';';
  line += std::to_string(state_);
  line += ';';
  line += startTime_;
  line += ';';
  line += endTime_;
  line += ';';
  line += std::to_string(requestCount_);
  line += ';';
  line += instance_;
  line += ';';
  line += std::to_string(idleLimit_);
  if (encrypted_) line += ";TLS";
  return line;
}

std::string TBroadMessage::StatusLine() const {
  std::lock_guard lock(StatusLock());
  return StatusLineLocked();
}

void TBroadMessage::PublishFirstLine(const StatusSlotNames& names) {
  std::string slotName;
  {
    std::lock_guard lock(StatusLock());
    // With an empty queue it returns before any slot name is built or any slot is opened.
    if (lines_.empty()) return;
    slotName = names.Line(name_);
  }
  // Opening a slot is a system call; it runs outside the lock. Only the publisher
  // thread touches slot_.
  slot_.OpenExisting(slotName);
  // The lock was released while the slot was opened, so the queue is tested again. When the slot
  // is not free, the line stays at the front for the next step.
  std::lock_guard lock(StatusLock());
  if (lines_.empty() || !slot_.IsFree()) return;
  const std::string line = std::move(lines_.front());
  lines_.pop_front();
  slot_.WriteText(line);
}

}  // namespace scr
