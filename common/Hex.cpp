#include "common/Hex.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Sixteen bytes at a time: packaged datasets and documents travel as hexadecimal,
// megabytes per answer, and the byte-wise loops ran at a fraction of memory speed.

// Nibbles 0..15 to the digits "0".."9", "A".."F".
inline __m128i NibbleDigits(__m128i nibbles) {
  const __m128i letters =
      _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8(7));
  return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
}

// Encodes whole blocks of 16 bytes; returns how many bytes it took.
size_t EncodeBlocks(const unsigned char* in, size_t n, char* out) {
  const __m128i low4 = _mm_set1_epi8(0x0F);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(b, 4), low4);
    const __m128i lo = _mm_and_si128(b, low4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i),
                     NibbleDigits(_mm_unpacklo_epi8(hi, lo)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16),
                     NibbleDigits(_mm_unpackhi_epi8(hi, lo)));
  }
  return i;
}

// x < limit for unsigned bytes, as a mask.
inline __m128i Below(__m128i x, char limit) {
  return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(static_cast<char>(limit - 1))), x);
}

// The values of 16 digits, with a mask of the bytes that are digits.
inline __m128i DigitValues(__m128i c, __m128i& valid) {
  const __m128i decimal = _mm_sub_epi8(c, _mm_set1_epi8('0'));
  const __m128i isDecimal = Below(decimal, 10);
  // Clearing bit 5 folds lower-case letters onto upper-case ones.
  const __m128i letter =
      _mm_sub_epi8(_mm_and_si128(c, _mm_set1_epi8(static_cast<char>(0xDF))), _mm_set1_epi8('A'));
  const __m128i isLetter = Below(letter, 6);
  valid = _mm_or_si128(isDecimal, isLetter);
  return _mm_or_si128(_mm_and_si128(isDecimal, decimal),
                      _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
}

// Decodes whole blocks of 32 digits up to the first block holding a character that
// is no digit; returns how many bytes it wrote.
size_t DecodeBlocks(const unsigned char* in, size_t pairs, char* out) {
  const __m128i lowByte = _mm_set1_epi16(0x00FF);
  size_t n = 0;
  for (; n + 16 <= pairs; n += 16) {
    __m128i valid1, valid2;
    const __m128i v1 =
        DigitValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * n)), valid1);
    const __m128i v2 =
        DigitValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * n + 16)), valid2);
    if (_mm_movemask_epi8(_mm_and_si128(valid1, valid2)) != 0xFFFF) break;
    // Each 16-bit lane holds a pair: the high digit in its low byte.
    const __m128i b1 =
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v1, lowByte), 4), _mm_srli_epi16(v1, 8));
    const __m128i b2 =
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v2, lowByte), 4), _mm_srli_epi16(v2, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_packus_epi16(b1, b2));
  }
  return n;
}
#else
size_t EncodeBlocks(const unsigned char*, size_t, char*) {
  return 0;
}
size_t DecodeBlocks(const unsigned char*, size_t, char*) {
  return 0;
}
#endif

}  // namespace

void AppendHex(std::string& out, std::string_view bytes) {
  const size_t start = out.size();
  out.resize(start + bytes.size() * 2);
  char* p = out.data() + start;
  const size_t done =
      EncodeBlocks(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), p);
  p += 2 * done;
  for (const char c : bytes.substr(done)) {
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
  size_t n = DecodeBlocks(in, hex.size() / 2, dst);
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
