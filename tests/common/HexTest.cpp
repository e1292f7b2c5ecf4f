/*
 * Checks AppendHex, which appends two upper-case digits per byte, against a byte-by-byte
 * reference. It also checks AppendDecodedHex, which accepts lower-case digits, appends the decoded
 * bytes and returns their count. Decoding stops at the first pair that is not two hex digits.
 * Lengths from 0 to 80 and many seeds exercise the 16- and 32-byte blocks.
 */
#include "common/Hex.h"

#include <gtest/gtest.h>

#include <string>

namespace scr {
namespace {

std::string Reference(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

// Every byte value, at every length around the 16- and 32-byte blocks.
std::string Bytes(size_t n, int seed) {
  // Byte i is (i * 37 + seed) mod 256. For seed 3, bytes 0 and 1 are 3 and 40.
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 37 + seed) & 0xFF);
  return bytes;
}

TEST(Hex, EncodesAndDecodesEveryByteAtEveryLength) {
  for (int seed = 0; seed < 256; seed += 15) {
    for (size_t n = 0; n <= 80; ++n) {
      const std::string bytes = Bytes(n, seed);
      // The "x" and "y" prefixes show that both functions append to the string rather than
      // overwrite it.
      std::string hex = "x";
      AppendHex(hex, bytes);
      ASSERT_EQ(hex, "x" + Reference(bytes)) << n;
      std::string lower = hex.substr(1);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string decoded = "y";
      EXPECT_EQ(AppendDecodedHex(decoded, lower), n);
      EXPECT_EQ(decoded, "y" + bytes) << n;
    }
  }
}

TEST(Hex, DecodingStopsAtTheFirstPairThatIsNotTwoDigits) {
  const std::string bytes = Bytes(64, 3);
  const std::string hex = Reference(bytes);
  // Characters next to the digit ranges, in every position of the blocks.
  for (const char bad : {'/', ':', '@', 'G', '`', 'g', ' ', '\0', '\xB0', '\xC1'}) {
    for (size_t at = 0; at < hex.size(); ++at) {
      std::string broken = hex;
      broken[at] = bad;
      std::string out;
      const size_t n = AppendDecodedHex(out, broken);
      // A bad character at position at spoils pair at / 2, so only the pairs before it decode. For
      // example, at = 5 gives 2 bytes.
      ASSERT_EQ(n, at / 2) << int(bad) << " at " << at;
      EXPECT_EQ(out, bytes.substr(0, at / 2));
    }
  }
  std::string odd;
  // Of 41 digits, the 20 full pairs decode and the lone last digit is ignored.
  EXPECT_EQ(AppendDecodedHex(odd, hex.substr(0, 41)), 20u);
  EXPECT_EQ(odd, bytes.substr(0, 20));
}

}  // namespace
}  // namespace scr
