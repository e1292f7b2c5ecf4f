/*
 * Manager-side wrapper over SharedMemory that converts texts between UTF-8 and GB18030 on every
 * read, write and take.
 */
#include "serverconf/SharedMemoryServer.h"

#include "common/TextCodec.h"
#include "serverconf/ConfFile.h"

namespace scr {

void TSharedMemoryServer::OpenOrCreate(const std::string& slotName) {
  memory_.OpenOrCreate(slotName);
}

std::string TSharedMemoryServer::ReadText() const {
  return Gb18030ToUtf8(memory_.ReadBytes());
}

void TSharedMemoryServer::WriteText(const std::string& text) {
  const std::string gb = Utf8ToGb18030(text);
  // The cut comes after conversion because the slot's limit counts GB18030 bytes.
  memory_.WriteBytes(conffile::CutGb18030(gb, SharedMemory::kSize - 1));
}

std::string TSharedMemoryServer::TakeText() {
  return Gb18030ToUtf8(memory_.TakeBytes());
}

}  // namespace scr
