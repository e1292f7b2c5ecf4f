#pragma once
// Characters whose GB18030 bytes hold ASCII syntax characters of the stored
// files, or that lie outside GB2312: every reader and writer of a stored text
// file must carry them in section names, keys, values, tags and attributes.
#include <string>
#include <string_view>
#include <vector>

#include "common/StringUtil.h"

namespace scr::test {

struct TrapChar {
  const char* utf8;
  const char* gb18030;
  const char* why;
};

inline const std::vector<TrapChar>& TrapChars() {
  static const std::vector<TrapChar> chars = {
      {"廬", "\x8F\x5D", "trail byte ]"},       {"誠", "\xD5\x5C", "trail byte \\"},
      {"盵", "\xB1\x5B", "trail byte ["},       {"盄", "\xB1\x40", "trail byte @"},
      {"眧", "\xB1\x7C", "trail byte |"},       {"眫", "\xB1\x7E", "trail byte ~"},
      {"丄", "\x81\x41", "trail byte A"},       {"乤", "\x81\x61", "trail byte a"},
      {"喆", "\x86\xB4", "GBK, not GB2312"},    {"貨", "\xD8\x9B", "GBK, not GB2312"},
      {"𠀀", "\x95\x32\x82\x36", "four bytes"},
  };
  return chars;
}

// A name that starts and ends with the trap character, so a trail byte stands
// next to the syntax around the name ("[", "]", "=", "<", ">", quotes).
inline std::string TrapName(const TrapChar& c, const std::string& middle = "山分部") {
  return std::string(c.utf8) + middle + c.utf8;
}
// The same name as stored.
inline std::string TrapNameGb(const TrapChar& c,
                              const std::string& middleGb = "\xC9\xBD\xB7\xD6\xB2\xBF") {
  return std::string(c.gb18030) + middleGb + c.gb18030;
}

// A stored file's layout with every "%T%" replaced by a stored name.
inline std::string Stored(std::string_view layout, const std::string& gbName) {
  return ReplaceAll(layout, "%T%", gbName);
}

// All trap characters in one text.
inline std::string AllTraps() {
  std::string text;
  for (const auto& c : TrapChars()) text += c.utf8;
  return text;
}
inline std::string AllTrapsGb() {
  std::string text;
  for (const auto& c : TrapChars()) text += c.gb18030;
  return text;
}

}  // namespace scr::test
