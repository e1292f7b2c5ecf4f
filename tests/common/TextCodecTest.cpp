#include "common/TextCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace scr {
namespace {

struct CodecCase {
  const char* utf8;
  std::string gb;  // the same text in GB18030
};

// Byte values of the GB18030 side written out, so that the conversion is
// checked against known encodings and not only against itself.
const CodecCase kCases[] = {
    {"", ""},
    {"select * from t", "select * from t"},
    {"数据集为空!", "\xCA\xFD\xBE\xDD\xBC\xAF\xCE\xAA\xBF\xD5!"},
    {"开始启动服务....", "\xBF\xAA\xCA\xBC\xC6\xF4\xB6\xAF\xB7\xFE\xCE\xF1...."},
    // Characters outside GBK take the four-byte form: U+20AC (euro) and U+1F600.
    {"\xE2\x82\xAC", "\xA2\xE3"},
    {"\xF0\x9F\x98\x80", "\x94\x39\xFC\x36"},
    {"a\xC3\xA9z", "a\xA8\xA6z"},
    // Second bytes in the ASCII range, next to ASCII: U+4E02 is 0x81 0x40 ("@").
    {"\xE4\xB8\x82@\xE4\xB8\x82x", "\x81\x40@\x81\x40x"},
    {"\xF0\x9F\x98\x80"
     "12",
     "\x94\x39\xFC\x36"
     "12"},
};

TEST(TextCodec, KnownEncodingsBothWays) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToGb18030(c.utf8), c.gb);
    EXPECT_EQ(Gb18030ToUtf8(c.gb), c.utf8);
  }
}

TEST(TextCodec, InvalidInputIsReplacedNotDropped) {
  EXPECT_EQ(Utf8ToGb18030("a\xFF"
                          "b"),
            "a?b");
  EXPECT_EQ(Utf8ToGb18030("a\xE6\x95"), "a??");  // truncated sequence at the end
  EXPECT_EQ(Gb18030ToUtf8("a\xFF"
                          "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Gb18030ToUtf8("\xCA\xFD\xCA"), "\xE6\x95\xB0\xEF\xBF\xBD");  // 数 + cut half
  // A byte that does not decode before a digit looks like the start of a
  // four-byte character; the character right after it still decodes (U+4E02).
  EXPECT_EQ(Gb18030ToUtf8("\xFF"
                          "2\r\x81\x40"),
            "\xEF\xBF\xBD"
            "2\r\xE4\xB8\x82");
}

TEST(TextCodec, LongMixedTextRoundTrips) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += (i % 3 == 0) ? "值" : "v=1;";
  EXPECT_EQ(Gb18030ToUtf8(Utf8ToGb18030(text)), text);
}

// Stored files written back byte for byte: bytes that do not decode survive the
// round trip, while valid characters around them convert as usual.
TEST(TextCodec, LosslessFormsKeepBytesThatDoNotDecode) {
  const std::string cases[] = {
      "plain",
      "\xCA\xFD\xBE\xDD",  // 数据
      "a\xFF"
      "b",                     // never a GB18030 byte
      "\x80\xCA\xFD",          // invalid lead byte before a character
      "\xCA\xFD\xCA",          // cut half at the end
      "x=\"\x81\"\" y",        // lead byte followed by a quote
      "\x94\x39\xFC\x36\xFE",  // four-byte character, then a stray byte
  };
  for (const auto& gb : cases) {
    SCOPED_TRACE(gb);
    EXPECT_EQ(Utf8ToGb18030Lossless(Gb18030ToUtf8Lossless(gb)), gb);
  }
  EXPECT_EQ(Gb18030ToUtf8Lossless("\xCA\xFD\xFF"), "数\xED\xB3\xBF");
  EXPECT_EQ(Utf8ToGb18030Lossless("数据"), Utf8ToGb18030("数据"));
  // Text that merely resembles the escape form is not valid UTF-8 and is replaced.
  EXPECT_EQ(Utf8ToGb18030Lossless("\xED\xA0\x80"), "???");
}

TEST(TextCodec, ThreadsConvertAtTheSameTime) {
  const std::string text = "服务已启动... 数据服务管理工具";
  std::vector<std::thread> threads;
  std::vector<int> bad(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i)
        if (Gb18030ToUtf8(Utf8ToGb18030(text)) != text) ++bad[t];
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad, std::vector<int>(4, 0));
}

TEST(TextCodec, IsAscii) {
  EXPECT_TRUE(IsAscii(""));
  EXPECT_TRUE(IsAscii("0123456789abcdef\x7F"));
  EXPECT_FALSE(IsAscii("0123456789abcdef\x80"));
  EXPECT_FALSE(IsAscii("\xCA"));
}

}  // namespace
}  // namespace scr
