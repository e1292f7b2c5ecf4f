#pragma once
// The service's side of a status slot: it opens a slot the manager created and
// puts texts into it when it is free. Texts are UTF-8 here and GB18030 in the slot.
#include <string>

#include "platform/SharedMemory.h"

namespace scr {

class TSharedMemoryClient {
 public:
  // Releases the current slot and opens the named one; without such a slot (the
  // manager is not running) there is no view. Never throws.
  bool OpenExisting(const std::string& slotName) noexcept;
  void Release() { memory_.Release(); }
  bool HasView() const { return memory_.HasView(); }

  bool IsFree() const { return memory_.IsFree(); }
  // The text in the slot; empty when the slot is free or there is no view.
  std::string ReadText() const;
  // With a view, puts text into the slot (cut to 4095 bytes at a character boundary).
  void WriteText(const std::string& text);

 private:
  SharedMemory memory_;
};

}  // namespace scr
