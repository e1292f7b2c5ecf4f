/*
 * Converts CompressLevel to and from its text, "auto" or one digit, so whatever Text prints, Parse
 * reads back as an equal level.
 */
#include "protocol/CompressLevel.h"

#include "common/StringUtil.h"

namespace scr {

std::optional<CompressLevel> CompressLevel::Parse(std::string_view text) {
  const std::string_view t = TrimView(text);
  if (IEquals(t, "auto")) return CompressLevel();
  // Exactly one character is allowed, so "10" yields nothing.
  if (t.size() == 1 && t[0] >= '0' && t[0] <= '9') return Fixed(t[0] - '0');
  return std::nullopt;
}

std::string CompressLevel::Text() const {
  return IsAuto() ? std::string("auto") : std::string(1, static_cast<char>('0' + level_));
}

}  // namespace scr
