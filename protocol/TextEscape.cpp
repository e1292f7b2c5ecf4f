#include "protocol/TextEscape.h"

#include "common/TextCodec.h"

namespace scr {
namespace {

// GB18030 never uses bytes below 0x40 after a lead byte except the digits of its
// four-byte form, so escaping the converted bytes is safe.
void Escape(std::string& out, std::string_view text, bool quotes) {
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
