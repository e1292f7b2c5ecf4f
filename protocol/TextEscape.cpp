#include "protocol/TextEscape.h"

#include <array>
#include <cstring>

#include "common/TextCodec.h"

namespace scr {
namespace {

// GB18030 never uses bytes below 0x40 after a lead byte except the digits of its
// four-byte form, so escaping the converted bytes is safe.
// Bytes that need a reference: 1 in element content and attributes, 2 (the
// double quote) in attributes only.
constexpr auto kSpecial = [] {
  std::array<unsigned char, 256> t{};
  t['&'] = 1;
  t['<'] = 1;
  t['>'] = 1;
  t['"'] = 2;
  return t;
}();

const char* Reference(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      return "&quot;";
  }
}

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
  const unsigned char mask = quotes ? 3 : 1;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((kSpecial[p[i]] & mask) == 0) continue;
    out.append(text.data() + from, i - from);
    out.append(Reference(text[i]));
    from = i + 1;
  }
  out.append(text.data() + from, text.size() - from);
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
