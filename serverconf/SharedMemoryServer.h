#pragma once
// The manager's side of a status slot: it creates the slot and takes the texts the
// service puts into it. Texts are UTF-8 here and GB18030 in the slot.
#include <string>

#include "platform/ServiceAccount.h"
#include "platform/SharedMemory.h"

namespace scr {

class TSharedMemoryServer {
 public:
  // Nothing when the name is the current one; otherwise releases the current slot
  // and opens or creates the named one. Throws std::runtime_error on failure
  // ("CreateFileMapping failed with error code N", "MapViewOfFile failed ...").
  void OpenOrCreate(const std::string& slotName);
  void Release() { memory_.Release(); }
  // Lets the service's account use a slot that root created.
  bool ShareWith(const ServiceAccount& account) {
    return memory_.ShareWith(account.uid, account.gid);
  }
  bool HasView() const { return memory_.HasView(); }
  const std::string& SlotName() const { return memory_.SlotName(); }

  // The text in the slot; empty when the slot is free or there is no view.
  std::string ReadText() const;
  // Puts text into the slot (cut to 4095 bytes at a character boundary).
  void WriteText(const std::string& text);
  // ReadText, then frees the slot.
  std::string TakeText();

 private:
  SharedMemory memory_;
};

}  // namespace scr
