#include "common/TextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace scr {
namespace {

// A byte 0x80..0xFF that did not decode, as U+DC00 + byte in three UTF-8 bytes.
size_t EscapeByte(unsigned char byte, char* out) {
  const unsigned code = 0xDC00u + byte;
  out[0] = static_cast<char>(0xE0 | (code >> 12));
  out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (code & 0x3F));
  return 3;
}

// Length of the escape form at text[i] (3), or 0 when there is none.
size_t EscapeAt(std::string_view text, size_t i) {
  if (i + 2 >= text.size() || static_cast<unsigned char>(text[i]) != 0xED) return 0;
  const auto second = static_cast<unsigned char>(text[i + 1]);
  const auto third = static_cast<unsigned char>(text[i + 2]);
  return (second == 0xB2 || second == 0xB3) && (third & 0xC0) == 0x80 ? 3 : 0;
}

// One iconv descriptor per direction and thread: a descriptor holds shift state
// and must not be shared between threads.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv_open failed: ") + from + " -> " + to);
  }
  ~Converter() { ::iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts text; an invalid or truncated input sequence costs one input byte
  // and puts `replacement` into the output (or, when `replacement` is empty, the
  // byte's escape form, see EscapeByte). ASCII is the same in both encodings,
  // so runs of it are copied and only the stretches between them go through
  // iconv (a large package is mostly ASCII markup). gbInput: the text is GB18030,
  // whose two- and four-byte characters may end in ASCII bytes.
  std::string Run(std::string_view text, std::string_view replacement, bool gbInput) {
    std::string out;
    out.reserve(text.size() + text.size() / 2 + 16);
    size_t i = 0;
    while (i < text.size()) {
      const size_t ascii = AsciiRunEnd(text, i);
      out.append(text.data() + i, ascii - i);
      if (ascii == text.size()) break;
      const size_t end = gbInput ? GbRunEnd(text, ascii) : Utf8RunEnd(text, ascii);
      Convert(text.substr(ascii, end - ascii), replacement, out);
      i = end;
    }
    return out;
  }

 private:
  static bool High(char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }

  static size_t AsciiRunEnd(std::string_view text, size_t i) {
    while (i + 8 <= text.size()) {
      uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    while (i < text.size() && !High(text[i])) ++i;
    return i;
  }

  static size_t Utf8RunEnd(std::string_view text, size_t i) {
    while (i < text.size() && High(text[i])) ++i;
    return i;
  }

  // The end of a stretch of GB18030 text that begins at a lead byte: the next byte
  // that no character holds (a control character, a blank, punctuation below "@"
  // other than the digits, or DEL). Second bytes include letters and digits, and a
  // byte that does not decode makes the next one a possible lead byte, so only
  // there does iconv read a stretch exactly as it would read the whole text.
  static size_t GbRunEnd(std::string_view text, size_t i) {
    while (i < text.size() && !EndsGbRun(static_cast<unsigned char>(text[i]))) ++i;
    return i;
  }
  static bool EndsGbRun(unsigned char c) { return c < 0x30 || (c > 0x39 && c < 0x40) || c == 0x7F; }

  void Convert(std::string_view text, std::string_view replacement, std::string& out) {
    size_t used = out.size();
    out.resize(used + text.size() * 2 + 16);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
      char* dst = out.data() + used;
      size_t outLeft = out.size() - used;
      size_t r = ::iconv(cd_, &in, &inLeft, &dst, &outLeft);
      used = out.size() - outLeft;
      if (r != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
      } else if (errno == EILSEQ || errno == EINVAL) {
        if (out.size() - used < replacement.size() + 8) out.resize(out.size() * 2);
        if (replacement.empty()) {
          used += EscapeByte(static_cast<unsigned char>(*in), out.data() + used);
        } else {
          std::memcpy(out.data() + used, replacement.data(), replacement.size());
          used += replacement.size();
        }
        ++in;
        --inLeft;
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      } else {
        break;
      }
    }
    out.resize(used);
  }

  iconv_t cd_;
};

}  // namespace

bool IsAscii(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ULL) return false;
    p += 8;
    n -= 8;
  }
  for (; n > 0; --n, ++p)
    if (static_cast<unsigned char>(*p) & 0x80) return false;
  return true;
}

std::string Utf8ToGb18030(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  thread_local Converter conv("GB18030", "UTF-8");
  return conv.Run(utf8, "?", false);
}

std::string Gb18030ToUtf8(std::string_view gb) {
  if (IsAscii(gb)) return std::string(gb);
  thread_local Converter conv("UTF-8", "GB18030");
  return conv.Run(gb, "\xEF\xBF\xBD", true);
}

}  // namespace scr

namespace scr {

std::string Gb18030ToUtf8Lossless(std::string_view gb) {
  if (IsAscii(gb)) return std::string(gb);
  thread_local Converter conv("UTF-8", "GB18030");
  return conv.Run(gb, {}, true);
}

std::string Utf8ToGb18030Lossless(std::string_view utf8) {
  std::string out;
  size_t from = 0;
  for (size_t i = utf8.find('\xED'); i != std::string_view::npos; i = utf8.find('\xED', i + 1)) {
    if (EscapeAt(utf8, i) == 0) continue;
    out += Utf8ToGb18030(utf8.substr(from, i - from));
    const unsigned code = ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                          (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
    out += static_cast<char>(code & 0xFF);
    from = i + 3;
    i += 2;
  }
  out += Utf8ToGb18030(utf8.substr(from));
  return out;
}

}  // namespace scr
