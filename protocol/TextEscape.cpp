#include "protocol/TextEscape.h"

#include <cstring>

#include "common/TextCodec.h"

namespace scr {
namespace {

// GB18030 never uses bytes below 0x40 after a lead byte except the digits of its
// four-byte form, so escaping the converted bytes is safe.
// Long texts (hexadecimal payloads) seldom hold a character to escape: four
// vectorised scans tell that faster than a look at every byte.
bool HoldsSpecial(std::string_view text, bool quotes) {
  for (const char c : {'&', '<', '>', '"'}) {
    if (c == '"' && !quotes) continue;
    if (std::memchr(text.data(), c, text.size()) != nullptr) return true;
  }
  return false;
}

constexpr size_t kScanFirst = 256;

void Escape(std::string& out, std::string_view text, bool quotes) {
  if (text.size() >= kScanFirst && !HoldsSpecial(text, quotes)) {
    out.append(text);
    return;
  }
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* ref = nullptr;
    switch (text[i]) {
      case '&':
        ref = "&amp;";
        break;
      case '<':
        ref = "&lt;";
        break;
      case '>':
        ref = "&gt;";
        break;
      case '"':
        ref = quotes ? "&quot;" : nullptr;
        break;
      default:
        break;
    }
    if (ref == nullptr) continue;
    out.append(text.substr(from, i - from));
    out.append(ref);
    from = i + 1;
  }
  out.append(text.substr(from));
}

void AppendEscaped(std::string& out, std::string_view utf8, bool quotes) {
  if (IsAscii(utf8)) {
    Escape(out, utf8, quotes);
  } else {
    Escape(out, Utf8ToGb18030(utf8), quotes);
  }
}

}  // namespace

void AppendEscapedAttribute(std::string& out, std::string_view utf8) {
  AppendEscaped(out, utf8, true);
}

void AppendEscapedContent(std::string& out, std::string_view utf8) {
  AppendEscaped(out, utf8, false);
}

}  // namespace scr
