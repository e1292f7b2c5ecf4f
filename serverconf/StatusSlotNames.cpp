/*
 * Names a service's status slots from a CRC-32 of its normalized folder path. Each name is that
 * identity prefix followed by a fixed name from TBroadMessageHandler.
 */
#include "serverconf/StatusSlotNames.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "protocol/FileCrc32.h"
#include "serverconf/BroadMessageHandler.h"

namespace scr {

StatusSlotNames StatusSlotNames::ForServicePath(const std::string& servicePath) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Resolves links where the path exists; on an error it falls back to the absolute path with only
  // "." and ".." removed.
  fs::path path = fs::weakly_canonical(fs::absolute(servicePath, error), error);
  if (error) path = fs::absolute(servicePath, error).lexically_normal();
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  char hex[10];
  // Eight digits, the dot and the terminator fill the ten bytes.
  std::snprintf(hex, sizeof hex, "%08x.", Crc32Update(0, text));
  StatusSlotNames names;
  names.identity_ = hex;
  return names;
}

std::string StatusSlotNames::Console() const {
  return Line(TBroadMessageHandler::kMainMessageName);
}

std::string StatusSlotNames::Status() const {
  return identity_ + TBroadMessageHandler::kStatusSlotName;
}

std::string StatusSlotNames::Line(std::string_view messageName) const {
  std::string name = identity_ + TBroadMessageHandler::kLineSlotPrefix;
  name += messageName;
  return name;
}

}  // namespace scr
