/*
 * Checks TLBCipher, which enciphers bytes with DES under an eight-byte key and writes each cipher
 * byte as its decimal value followed by '%', and deciphers that text form back. Known answers pin
 * both directions and the padding. Further tests cover lenient parsing of the text form, the
 * CipherError cases, UTF-8 text taken through GB18030, and the process-wide key that SetCipherKey
 * sets and default-constructed ciphers use.
 */
#include "common/LBCipher.h"

#include <gtest/gtest.h>

#include <string>

namespace scr {
namespace {

// Known answers under the built-in key 91 5E 3C 7A 14 8F 6B 2D, computed with
// an independent DES (OpenSSL, ECB with PKCS #5 padding) and written out here.
struct KnownAnswer {
  std::string plain;  // bytes as stored
  const char* text;
};

// Entry 7 is reused by the UTF-8 test below, so its place in the array matters; entries 3 and 5
// end in the same block as the empty entry.
const KnownAnswer kKnown[] = {
    {"", "130%54%117%19%112%118%215%200%"},
    {"a", "165%240%79%30%119%79%39%88%"},
    {"abcdefg", "109%218%217%249%187%244%232%67%"},
    {"abcdefgh", "164%178%42%88%98%188%206%40%130%54%117%19%112%118%215%200%"},
    {"abcdefghi", "164%178%42%88%98%188%206%40%135%104%206%161%166%241%109%180%"},
    {"0123456789abcdef",
     "153%162%104%220%189%216%134%142%212%169%184%247%233%144%186%85%"
     "130%54%117%19%112%118%215%200%"},
    {"192.168.1.10", "217%255%177%232%52%162%24%205%154%177%42%19%55%154%175%149%"},
    // "数据库密码" in GB18030.
    {"\xCA\xFD\xBE\xDD\xBF\xE2\xC3\xDC\xC2\xEB",
     "110%194%98%139%16%158%19%95%168%229%171%243%41%139%143%180%"},
};

TEST(LBCipher, BuiltInKeyIsAssembledFromItsTwoWords) {
  EXPECT_EQ(BuiltInCipherKey(), (CipherKey{0x91, 0x5E, 0x3C, 0x7A, 0x14, 0x8F, 0x6B, 0x2D}));
}

TEST(LBCipher, KnownAnswersBothWays) {
  TLBCipher cipher(BuiltInCipherKey());
  for (const auto& k : kKnown) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(cipher.EncipherBytes(k.plain), k.text);
    // DecipherBytes strips the padding, so each text gives back exactly the stored bytes, the
    // empty string included.
    EXPECT_EQ(cipher.DecipherBytes(k.text), k.plain);
  }
}

TEST(LBCipher, EightBytesGiveTwoBlocksTheSecondAllPadding) {
  TLBCipher cipher(BuiltInCipherKey());
  cipher.EncipherBytes("abcdefgh");
  // LastCiphertext holds the raw bytes of the last result, before they are written in the decimal
  // text form.
  EXPECT_EQ(cipher.LastCiphertext().size(), 16u);
  // The second block is the enciphered pad block, the same as for the empty value.
  const std::string second = cipher.LastCiphertext().substr(8);
  // Under ECB each block is enciphered on its own, so the block made only of padding comes out the
  // same wherever it stands.
  cipher.EncipherBytes("");
  EXPECT_EQ(cipher.LastCiphertext(), second);
}

// The DES standard's example: key 13 34 57 79 9B BC DF F1 turns the block
// 01 23 45 67 89 AB CD EF into 85 E8 13 54 0F 0A B4 05.
TEST(LBCipher, StandardVectorInTheFirstBlock) {
  TLBCipher cipher(*ParseCipherKey("133457799BBCDFF1"));
  const std::string text = cipher.EncipherBytes("\x01\x23\x45\x67\x89\xAB\xCD\xEF");
  // The first cipher byte 0x85 is 133 in decimal, so the text starts with "133%".
  EXPECT_EQ(text.substr(0, 4), "133%");
  EXPECT_EQ(cipher.LastCiphertext().substr(0, 8), "\x85\xE8\x13\x54\x0F\x0A\xB4\x05");
}

TEST(LBCipher, RoundTripsForEveryLengthAroundTheBlock) {
  // A default-constructed cipher takes the current key; the round trip holds whatever that key is.
  TLBCipher cipher;
  for (size_t length : {1, 7, 8, 9, 15, 16, 17, 100}) {
    std::string plain;
    for (size_t i = 0; i < length; ++i) plain.push_back(static_cast<char>(i * 37 + 1));
    const std::string text = cipher.EncipherBytes(plain);
    // Padding adds one to eight bytes: 7 bytes give 8, 8 give 16, 100 give 104.
    EXPECT_EQ(cipher.LastCiphertext().size(), (length / 8 + 1) * 8) << length;
    EXPECT_EQ(text.find_first_not_of("0123456789%"), std::string::npos);
    EXPECT_EQ(text.back(), '%');
    EXPECT_EQ(cipher.DecipherBytes(text), plain) << length;
  }
}

TEST(LBCipher, Utf8TextsAreEncipheredInTheirGb18030Form) {
  TLBCipher cipher(BuiltInCipherKey());
  // EncipherText converts its UTF-8 argument to GB18030 before enciphering, so the result matches
  // the GB18030 bytes of kKnown[7].
  EXPECT_EQ(cipher.EncipherText("数据库密码"), kKnown[7].text);
  EXPECT_EQ(cipher.DecipherText(kKnown[7].text), "数据库密码");
  EXPECT_EQ(cipher.DecipherText(cipher.EncipherText("p@ss 𠀀 €")), "p@ss 𠀀 €");
}

struct LenientCase {
  const char* text;  // all decipher to "a"
  const char* why;
};

TEST(LBCipher, ParsingOfTheTextForm) {
  const LenientCase cases[] = {
      {"421%240%79%30%119%79%39%88%", "numbers above 255 count modulo 256"},
      {"165%240%x%79%30%119%79%39%88%", "a piece that is no number is skipped"},
      {"165%240%79%30%119%79%39%X", "the rest after the last % is taken as bytes"},
      {"165%240%79%30%119%79%39%-168%", "-168 is 88 modulo 256"},
  };
  TLBCipher cipher(BuiltInCipherKey());
  // Each text comes to the eight cipher bytes of kKnown[1]: 421 - 256 = 165, -168 + 256 = 88, and
  // the trailing "X" is the byte 88.
  for (const auto& c : cases) EXPECT_EQ(cipher.DecipherBytes(c.text), "a") << c.why;
}

struct FailCase {
  const char* text;
  const char* message;
};

TEST(LBCipher, UndecipherableTextsFail) {
  const FailCase cases[] = {
      {"", "Ciphertext is not a multiple of 8 bytes."},
      {"%12%", "Ciphertext is not a multiple of 8 bytes."},    // stops at once
      {"secret", "Ciphertext is not a multiple of 8 bytes."},  // a value typed in clear
      {"165%240%79%30%119%79%39%", "Ciphertext is not a multiple of 8 bytes."},
      {"253%175%155%79%252%218%3%119%", nullptr},  // "abcdefg" + pad byte 0
      {"19%11%0%245%253%127%137%152%", nullptr},   // "abcdefg" + pad byte 9
  };
  TLBCipher cipher(BuiltInCipherKey());
  for (const auto& c : cases) {
    try {
      cipher.DecipherBytes(c.text);
      ADD_FAILURE() << "no failure for " << c.text;
    } catch (const CipherError& e) {
      // A null message means only the throw is checked; wrong padding bytes are found after
      // deciphering.
      if (c.message) {
        EXPECT_STREQ(e.what(), c.message) << c.text;
      }
    }
  }
}

TEST(LBCipher, KeyIsASetting) {
  const CipherKey other = *ParseCipherKey("0123456789abcdef");
  // The refused key leaves the current key unchanged.
  EXPECT_FALSE(SetCipherKey(*ParseCipherKey("0101010101010101")));  // weak key refused
  EXPECT_EQ(CurrentCipherKey(), BuiltInCipherKey());
  ASSERT_TRUE(SetCipherKey(other));
  const std::string text = TLBCipher().EncipherBytes("abcdefgh");
  EXPECT_EQ(text, "143%177%246%75%187%22%136%16%8%111%154%29%116%201%77%78%");
  EXPECT_THROW(TLBCipher(BuiltInCipherKey()).DecipherBytes(text), CipherError);
  // Restoring the built-in key keeps this process-wide setting from reaching later tests; the last
  // line proves the restore.
  ASSERT_TRUE(SetCipherKey(BuiltInCipherKey()));
  EXPECT_EQ(TLBCipher().EncipherBytes("a"), kKnown[1].text);
}

TEST(LBCipher, ParseCipherKey) {
  // Blanks around the key are trimmed and hex digits of either case are accepted; anything but
  // exactly sixteen hex digits gives nullopt.
  EXPECT_EQ(ParseCipherKey(" 915e3c7a148F6B2D "), BuiltInCipherKey());
  EXPECT_EQ(ParseCipherKey("915e3c7a148F6B2"), std::nullopt);
  EXPECT_EQ(ParseCipherKey("915e3c7a148F6B2DD"), std::nullopt);
  EXPECT_EQ(ParseCipherKey("915e3c7a148F6BzD"), std::nullopt);
}

}  // namespace
}  // namespace scr
