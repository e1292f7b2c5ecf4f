#include "serverconf/BroadMessageHandler.h"

#include "common/StringUtil.h"

namespace scr {

TBroadMessageHandler& TBroadMessageHandler::Global() {
  static TBroadMessageHandler handler;
  return handler;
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
  for (const auto& entry : Snapshot()) entry.second->PublishFirstLine();
}

void TBroadMessageHandler::PublishStatus() {
  statusSlot_.OpenExisting(kStatusSlotName);
  const auto entries = Snapshot();
  const int count = static_cast<int>(entries.size());
  int first = 0;
  {
    std::lock_guard lock(mutex_);
    if (count > kStatusWindow && windowFirst_ >= 0 && windowLast_ < count - 1) {
      first = windowLast_ + 1;
    }
    windowFirst_ = first;
    windowLast_ = first + kStatusWindow - 1;
  }
  std::string text;
  for (int i = first; i < count && i < first + kStatusWindow; ++i) {
    text += entries[static_cast<size_t>(i)].second->StatusLine();
    text += "\r\n";
  }
  std::lock_guard status(StatusLock());
  if (statusSlot_.IsFree()) statusSlot_.WriteText(text);
}

std::pair<int, int> TBroadMessageHandler::LastWindow() const {
  std::lock_guard lock(mutex_);
  return {windowFirst_, windowLast_};
}

}  // namespace scr
