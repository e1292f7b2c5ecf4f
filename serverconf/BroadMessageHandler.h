#pragma once
// The registry of the service's status messages, by name (letter case ignored; a
// message may be registered under several names), and the two publisher steps that
// move queued lines and status rows into the manager's slots.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "serverconf/BroadMessage.h"
#include "serverconf/SharedMemoryClient.h"
#include "serverconf/StatusSlotNames.h"

namespace scr {

class TBroadMessageHandler {
 public:
  static constexpr const char* kLineSlotPrefix = "__Orva_Scrivane_";
  static constexpr const char* kMainMessageName = "[{20AC5A99-2355-4C28-9D68-7937A741799A}]";
  static constexpr const char* kMainSlotName =
      "__Orva_Scrivane_[{20AC5A99-2355-4C28-9D68-7937A741799A}]";
  static constexpr const char* kMainAlias = "__cdsmain";
  static constexpr const char* kStatusSlotName = "__onrequest_instance_info";
  static constexpr int kStatusWindow = 80;

  TBroadMessageHandler() = default;
  TBroadMessageHandler(const TBroadMessageHandler&) = delete;
  TBroadMessageHandler& operator=(const TBroadMessageHandler&) = delete;

  // The process-wide registry, created on first use.
  static TBroadMessageHandler& Global();

  // The slots this registry publishes into (the bare names until set).
  void SetSlotNames(StatusSlotNames names);
  StatusSlotNames SlotNames() const;

  // Appends the message under name; the message's owner becomes this registry.
  void RegisterMessage(const std::string& name, std::shared_ptr<TBroadMessage> message);
  // The first message registered under name, or null.
  std::shared_ptr<TBroadMessage> FindMessage(std::string_view name) const;
  int Count() const;

  // Moves at most one queued line per registry entry into its slot.
  void PublishLines();
  // Writes the status rows of the next window into the status slot when it is
  // free; the window advances whether or not the text was written. A window holds
  // at most 80 entries and only whole rows: it ends before the first row that
  // would not fit into the slot, and the next window starts with that row. A row
  // too long for a slot of its own is passed over.
  void PublishStatus();
  // The window of the last status publication (first and last entry index; the
  // last one is first + 79 when every row fit, possibly beyond the end); -1, -1
  // before the first.
  std::pair<int, int> LastWindow() const;

 private:
  using Entry = std::pair<std::string, std::shared_ptr<TBroadMessage>>;
  std::vector<Entry> Snapshot() const;

  mutable std::mutex mutex_;  // the registry lock
  std::vector<Entry> entries_;
  StatusSlotNames slotNames_;
  TSharedMemoryClient statusSlot_;  // used by the publisher thread only
  int windowFirst_ = -1;
  int windowLast_ = -1;
};

}  // namespace scr
