/*
 * Pins the behavior of the ASCII string helpers. These cover case changes and case-blind
 * comparisons that leave every byte above 0x7F as it is, trimming, strict integer parsing,
 * splitting and joining on a separator, and joining paths.
 */
#include "common/StringUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace scr {
namespace {

TEST(StringUtil, CaseOnlyTouchesAsciiLetters) {
  EXPECT_EQ(UpperAscii("Select 数 z@["), "SELECT 数 Z@[");
  EXPECT_EQ(LowerAscii("SUCCESS\xC3\x89"), "success\xC3\x89");
  EXPECT_TRUE(IEquals("Params", "PARAMS"));
  EXPECT_FALSE(IEquals("Params", "Param"));
  EXPECT_FALSE(IEquals("\xC3\xA9", "\xC3\x89"));  // non-ASCII compares exactly
  EXPECT_TRUE(IStartsWith("  SELECT", "  sel"));
  EXPECT_TRUE(IEndsWith("file.XML", ".xml"));
  EXPECT_EQ(IFind("xxSuccess", "SUCCESS"), 2u);
  // An empty needle is found in any text; a needle longer than the text never is.
  EXPECT_TRUE(IContains("abc", ""));
  EXPECT_FALSE(IContains("abc", "abcd"));
}

TEST(StringUtil, ILessMakesMapKeysCaseBlind) {
  std::map<std::string, int, ILess> m;
  m["TransPort"] = 1;
  // The second insert finds the first key case-blind. It overwrites the value 1 with 2 and keeps
  // the spelling TransPort, so the map holds two keys, Alpha sorting first.
  m["transport"] = 2;
  m["Alpha"] = 3;
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m.find("TRANSPORT")->second, 2);
  EXPECT_EQ(m.begin()->first, "Alpha");
}

TEST(StringUtil, TrimRemovesBlanksAndControlBytes) {
  // Blanks, CR, LF and control bytes such as 0x0F go from both ends; inner blanks stay.
  EXPECT_EQ(Trim(" \t\r\n\x0F 123 \x0F\x0F"), "123");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("a b"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim("\xA1\xA1"), "\xA1\xA1");  // high bytes are text
}

struct IntCase {
  const char* text;
  std::optional<int32_t> value;
};

TEST(StringUtil, ParseInt32) {
  // The text must be the whole number: one optional sign, decimal digits only, no blanks, and a
  // value in range. Leading zeros are allowed.
  const IntCase cases[] = {
      {"0", 0},
      {"123", 123},
      {"-5", -5},
      {"+7", 7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"12a", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInt32(c.text), c.value) << c.text;
  EXPECT_EQ(ParseInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(ParseInt64("9223372036854775808"), std::nullopt);
}

TEST(StringUtil, IsAllDigits) {
  EXPECT_TRUE(IsAllDigits("0123456789"));
  EXPECT_FALSE(IsAllDigits(""));
  EXPECT_FALSE(IsAllDigits("-5"));
  EXPECT_FALSE(IsAllDigits("12 "));
  EXPECT_FALSE(IsAllDigits("success"));
}

struct SplitCase {
  const char* text;
  const char* sep;
  std::vector<std::string> pieces;
};

TEST(StringUtil, SplitAndJoin) {
  // Separators match left to right without overlap: in a@@@b the first two @ split, and the third
  // starts the second piece.
  const SplitCase cases[] = {
      {"a@@b@@c", "@@", {"a", "b", "c"}},
      {"a@@@b", "@@", {"a", "@b"}},
      {"@@", "@@", {"", ""}},
      {"a,,b", ",", {"a", "", "b"}},
      {"", ",", {""}},
      {"abc", "", {"abc"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Split(c.text, c.sep), c.pieces) << c.text;
    // Join is checked as the inverse of Split only for a non-empty separator; an empty one leaves
    // the text whole.
    if (*c.sep) {
      EXPECT_EQ(Join(c.pieces, c.sep), c.text) << c.text;
    }
  }
  EXPECT_EQ(ReplaceAll("a&b&&", "&", "&amp;"), "a&amp;b&amp;&amp;");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}

TEST(StringUtil, JoinPath) {
  EXPECT_EQ(JoinPath("/opt/scrivane", "logs"), "/opt/scrivane/logs");
  // Exactly one slash joins the parts, and a trailing slash of the second part is kept.
  EXPECT_EQ(JoinPath("/opt/scrivane/", "/logs/"), "/opt/scrivane/logs/");
  EXPECT_EQ(JoinPath("", "logs"), "logs");
  EXPECT_EQ(JoinPath("/opt", ""), "/opt");
  EXPECT_EQ(WithTrailingSlash("/opt"), "/opt/");
  EXPECT_EQ(WithTrailingSlash("/opt/"), "/opt/");
  // An empty path stays empty instead of becoming "/".
  EXPECT_EQ(WithTrailingSlash(""), "");
}

}  // namespace
}  // namespace scr
