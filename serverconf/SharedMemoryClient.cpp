/*
 * Service-side wrapper over SharedMemory that converts texts between UTF-8 and GB18030 and cuts
 * them to the slot size.
 */
#include "serverconf/SharedMemoryClient.h"

#include "common/TextCodec.h"
#include "serverconf/ConfFile.h"

namespace scr {

bool TSharedMemoryClient::OpenExisting(const std::string& slotName) noexcept {
  // Catching everything keeps the noexcept promise, and any failure reads as no slot.
  try {
    return memory_.OpenExisting(slotName);
  } catch (...) {
    return false;
  }
}

std::string TSharedMemoryClient::ReadText() const {
  return Gb18030ToUtf8(memory_.ReadBytes());
}

void TSharedMemoryClient::WriteText(const std::string& text) {
  if (!memory_.HasView()) return;
  const std::string gb = Utf8ToGb18030(text);
  memory_.WriteBytes(conffile::CutGb18030(gb, SharedMemory::kSize - 1));
}

}  // namespace scr
