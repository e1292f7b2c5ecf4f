#include "common/Hex.h"

namespace scr {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// The value of a hexadecimal digit, or 0xFF.
struct HexTable {
  unsigned char value[256];
  constexpr HexTable() : value() {
    for (int c = 0; c < 256; ++c) value[c] = 0xFF;
    for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<unsigned char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<unsigned char>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<unsigned char>(c - 'a' + 10);
  }
};
constexpr HexTable kHex;

}  // namespace

void AppendHex(std::string& out, std::string_view bytes) {
  const size_t start = out.size();
  out.resize(start + bytes.size() * 2);
  char* p = out.data() + start;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    *p++ = kDigits[b >> 4];
    *p++ = kDigits[b & 15];
  }
}

std::string ToHex(std::string_view bytes) {
  std::string out;
  AppendHex(out, bytes);
  return out;
}

size_t AppendDecodedHex(std::string& out, std::string_view hex) {
  const size_t start = out.size();
  out.resize(start + hex.size() / 2);
  const auto* in = reinterpret_cast<const unsigned char*>(hex.data());
  char* dst = out.data() + start;
  size_t n = 0;
  for (const size_t end = hex.size() / 2; n < end; ++n) {
    const unsigned hi = kHex.value[in[2 * n]];
    const unsigned lo = kHex.value[in[2 * n + 1]];
    if ((hi | lo) > 15) break;
    dst[n] = static_cast<char>(hi << 4 | lo);
  }
  out.resize(start + n);
  return n;
}

size_t DecodeHex(std::string_view hex, std::string& out) {
  out.clear();
  return AppendDecodedHex(out, hex);
}

std::string DecodeHex(std::string_view hex) {
  std::string out;
  DecodeHex(hex, out);
  return out;
}

}  // namespace scr
