/*
 * Converts text between UTF-8 and the UTF-16 SQLWCHAR strings that the wide ODBC functions take.
 * ToOdbcText decodes UTF-8 and writes code points above U+FFFF as surrogate pairs, while
 * AppendOdbcText joins surrogate pairs back together and re-encodes each code point through
 * AppendCodePoint. Malformed input in either direction becomes U+FFFD and is never reported as an
 * error.
 */
#include "platform/db/odbc/OdbcText.h"

#include <cstdint>

namespace scr {

namespace {

void AppendCodePoint(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

OdbcString ToOdbcText(std::string_view utf8) {
  OdbcString out;
  // Each input byte yields at most one UTF-16 unit, since four-byte sequences become only two
  // units, so this reserve is always enough.
  out.reserve(utf8.size());
  size_t i = 0;
  const size_t n = utf8.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
    }
    if (len > 1) {
      bool valid = i + len <= n;
      // The lead byte keeps only its payload bits: 0x1F for two bytes, 0x0F for three and 0x07 for
      // four.
      uint32_t v = c & (0xFF >> (len + 1));
      for (size_t k = 1; valid && k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
        if ((cc & 0xC0) != 0x80) valid = false;
        v = (v << 6) | (cc & 0x3F);
      }
      if (valid) {
        cp = v;
      } else {
        // Skipping just the lead byte lets the next byte be read again as a possible new lead
        // byte.
        len = 1;
      }
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      // For example, U+1F600 becomes 0xF600 after the subtraction, which gives 0xD83D and then
      // 0xDE00.
      out += static_cast<SQLWCHAR>(0xD800 + (cp >> 10));
      out += static_cast<SQLWCHAR>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<SQLWCHAR>(cp);
    }
  }
  return out;
}

void AppendOdbcText(std::string& out, const SQLWCHAR* text, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t cp = text[i];
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    // A high surrogate combines only with an immediately following low surrogate, and any unpaired
    // surrogate becomes U+FFFD.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    AppendCodePoint(out, cp);
  }
}

std::string FromOdbcText(const SQLWCHAR* text, size_t count) {
  std::string out;
  out.reserve(count);
  AppendOdbcText(out, text, count);
  return out;
}

}  // namespace scr
