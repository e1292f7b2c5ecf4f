#pragma once
// One status message of the service: console lines waiting to be published and the
// status of one worker slot (or of the service itself). All fields are guarded by
// one process-wide status lock, shared with the publisher.
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "serverconf/SharedMemoryClient.h"
#include "serverconf/StatusSlotNames.h"

namespace scr {

class TBroadMessageHandler;

// The process-wide status lock.
std::mutex& StatusLock();

class TBroadMessage {
 public:
  // Lines kept at most while nobody takes them; the oldest go first.
  static constexpr size_t kMaxQueuedLines = 5000;

  explicit TBroadMessage(std::string name = {}) : name_(std::move(name)) {}
  TBroadMessage(const TBroadMessage&) = delete;
  TBroadMessage& operator=(const TBroadMessage&) = delete;

  std::string Name() const;
  void SetName(std::string name);

  // Queues text (unchanged) when it is not blank.
  void PostLine(std::string_view text);
  // state 1 and start time now ("HH:MM"); state 0 and end time now.
  void MarkBusy();
  void MarkFree();
  void SetRequestCount(int count);
  void SetInstance(std::string instance);
  void SetIdleLimit(int milliseconds);
  // The client of a busy slot speaks TLS; MarkFree clears it.
  void SetEncrypted(bool encrypted);

  int State() const;
  int RequestCount() const;
  std::string Instance() const;
  size_t QueuedLines() const;
  TBroadMessageHandler* Owner() const;

  // "name;state;start;end;requests;instance;idle limit", and ";TLS" for an encrypted
  // client (readers of seven fields ignore it).
  std::string StatusLine() const;

  // Publisher step: when the line queue is not empty, opens this message's slot
  // (names.Line(name)) and moves the first line into it when the slot is free.
  // Without a slot the line is dropped.
  void PublishFirstLine(const StatusSlotNames& names);

 private:
  friend class TBroadMessageHandler;
  std::string StatusLineLocked() const;

  std::string name_;
  int state_ = 0;
  std::deque<std::string> lines_;
  TBroadMessageHandler* owner_ = nullptr;
  std::string startTime_;
  std::string endTime_;
  int requestCount_ = 0;
  std::string instance_;
  int idleLimit_ = 0;
  bool encrypted_ = false;
  TSharedMemoryClient slot_;
};

}  // namespace scr
