/*
 * Builds the quoted JSON form of UTF-8 text in one pass. ASCII bytes are escaped or copied one at
 * a time, while each byte from 0x80 up starts a sequence that DecodeUtf8 measures and that is then
 * copied whole or replaced.
 */
#include "common/JsonText.h"

#include <cstdio>

#include "common/Utf8.h"

namespace scr {

std::string JsonQuote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x80) {
      char32_t cp = 0;
      const size_t length = DecodeUtf8(text, pos, cp);
      // Only a U+FFFD result of length one is replaced; a longer sequence is copied as it stands.
      if (cp == 0xFFFD && length == 1) {
        out += "\xEF\xBF\xBD";
      } else {
        out.append(text.substr(pos, length));
      }
      pos += length;
      continue;
    }
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (byte < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04X", byte);
          out += escape;
        } else {
          out += static_cast<char>(byte);
        }
    }
    ++pos;
  }
  out += '"';
  return out;
}

}  // namespace scr
