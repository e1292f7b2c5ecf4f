#pragma once
// The manager's side of the status rows: it owns the status slot and keeps every
// row seen so far, by name (letter case ignored), in order of first appearance.
// Rows are never removed; a row missing from the latest text keeps its values.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "serverconf/InstanceInfo.h"
#include "serverconf/SharedMemoryServer.h"

namespace scr {

class TInstanceInfoHandler {
 public:
  // The process-wide handler, created on first use.
  static TInstanceInfoHandler& Global();

  // Creates (or opens) the status slot of that name; throws as
  // TSharedMemoryServer does.
  void Open(const std::string& slotName);
  void Close() { slot_.Release(); }
  bool ShareWith(const ServiceAccount& account) { return slot_.ShareWith(account); }

  // Takes the text of the status slot, when there is one, and applies it. False
  // when the slot was empty (the rows are unchanged).
  bool RefreshRows();
  // Applies one status text: lines of "name;state;start;end;requests;instance;idle".
  void ApplyText(std::string_view text);

  int Count() const { return static_cast<int>(rows_.size()); }
  const TInstanceInfo* At(int index) const;  // null when out of range
  const TInstanceInfo* Find(std::string_view name) const;

 private:
  TInstanceInfo* FindOrAdd(std::string_view name);

  TSharedMemoryServer slot_;
  std::vector<std::unique_ptr<TInstanceInfo>> rows_;
};

}  // namespace scr
