/*
 * Holds named status messages in registration order and runs the two publisher steps over them.
 * Entries are copied out under the registry lock and worked on outside it, so the registry lock
 * and the status lock are never held at the same time. PublishStatus stores each window so that
 * the next call continues after it.
 */
#include "serverconf/BroadMessageHandler.h"

#include "common/StringUtil.h"
#include "common/TextCodec.h"
#include "platform/SharedMemory.h"

namespace scr {

TBroadMessageHandler& TBroadMessageHandler::Global() {
  static TBroadMessageHandler handler;
  return handler;
}

void TBroadMessageHandler::SetSlotNames(StatusSlotNames names) {
  std::lock_guard lock(mutex_);
  slotNames_ = std::move(names);
}

StatusSlotNames TBroadMessageHandler::SlotNames() const {
  std::lock_guard lock(mutex_);
  return slotNames_;
}

void TBroadMessageHandler::RegisterMessage(const std::string& name,
                                           std::shared_ptr<TBroadMessage> message) {
  if (!message) return;
  {
    std::lock_guard status(StatusLock());
    message->owner_ = this;
  }
  std::lock_guard lock(mutex_);
  entries_.emplace_back(name, std::move(message));
}

std::shared_ptr<TBroadMessage> TBroadMessageHandler::FindMessage(std::string_view name) const {
  std::lock_guard lock(mutex_);
  for (const auto& [entryName, message] : entries_) {
    // The comparison ignores letter case and the first match in registration order wins, so a
    // duplicate name registered later is never found.
    if (IEquals(entryName, name)) return message;
  }
  return nullptr;
}

int TBroadMessageHandler::Count() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(entries_.size());
}

std::vector<TBroadMessageHandler::Entry> TBroadMessageHandler::Snapshot() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

void TBroadMessageHandler::PublishLines() {
  const StatusSlotNames names = SlotNames();
  for (const auto& entry : Snapshot()) entry.second->PublishFirstLine(names);
}

void TBroadMessageHandler::PublishStatus() {
  statusSlot_.OpenExisting(SlotNames().Status());
  const auto entries = Snapshot();
  const int count = static_cast<int>(entries.size());
  int first = 0;
  {
    std::lock_guard lock(mutex_);
    // Example: with 100 entries and a previous window of 0..79, the next window starts at 80. The
    // count stops it at 99, but last is recorded as 159. Because 159 is not below 99, the call
    // after that starts again at 0.
    if (windowFirst_ >= 0 && windowLast_ < count - 1) first = windowLast_ + 1;
  }
  // The slot holds GB18030: rows are measured in the bytes they take there.
  constexpr size_t kRoom = SharedMemory::kSize - 1;
  std::string text;
  size_t used = 0;
  int last = first + kStatusWindow - 1;
  for (int i = first; i < count && i < first + kStatusWindow; ++i) {
    std::string row = entries[static_cast<size_t>(i)].second->StatusLine();
    row += "\r\n";
    const size_t size = Utf8ToGb18030(row).size();
    // A row larger than the whole slot is skipped without ending the window, and last is left as
    // it was.
    if (size > kRoom) continue;
    if (used + size > kRoom) {
      last = i - 1;
      break;
    }
    used += size;
    text += row;
  }
  {
    std::lock_guard lock(mutex_);
    windowFirst_ = first;
    windowLast_ = last;
  }
  std::lock_guard status(StatusLock());
  if (statusSlot_.IsFree()) statusSlot_.WriteText(text);
}

std::pair<int, int> TBroadMessageHandler::LastWindow() const {
  std::lock_guard lock(mutex_);
  return {windowFirst_, windowLast_};
}

}  // namespace scr
