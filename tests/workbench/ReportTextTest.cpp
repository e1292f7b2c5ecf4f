/*
 * Tests the text helpers of report files: attribute escaping, the general float text, and parsing
 * of file integers and floats.
 */
#include "workbench/reports/ReportText.h"

#include <gtest/gtest.h>

namespace scr {
namespace {

TEST(ReportText, EscapesOnlyWhatTheReadersExpect) {
  struct Case {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"a<b>c", "a&lt;b&gt;c"},
      {"say \"x\"", "say &quote;x&quote;"},
      {"l1\r\nl2\nl3\rl4", "l1&nsp;&nsp;l2\nl3\rl4"},
      {"a & b ''", "a & b ''"},
  };
  // Only <, >, " and each CRLF pair are escaped; a lone \n or \r, "&" and '' pass through, and
  // unescaping restores each case.
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeText(c.text), c.escaped);
    EXPECT_EQ(UnescapeText(c.escaped), c.text);
  }
  // Each &nsp; pair decodes to CRLF, and a leftover single &nsp; stays as written.
  EXPECT_EQ(UnescapeText("&lt;&gt;&quote;&nsp;&nsp;&nsp;"), "<>\"\r\n&nsp;");
}

TEST(ReportText, GeneralFloatText) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1.5, "1.5"},
      {-2, "-2"},
      {1234.5678, "1234.5678"},
      {0.1 + 0.2, "0.3"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {1.5e-7, "1.5E-7"},
      {1e14, "100000000000000"},
      {1e15, "1E15"},
      {2.5e20, "2.5E20"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345678.0, "1.23456789012346E17"},
  };
  for (const auto& c : cases) {
    // At most 15 significant digits with no trailing zeros, and -0 prints as 0. E notation is used
    // below 1e-4 and from 1e15 upward.
    EXPECT_EQ(FloatText(c.value), c.text);
    EXPECT_DOUBLE_EQ(*ParseFileFloat(c.text), std::stod(c.text));
  }
}

TEST(ReportText, FileIntegers) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"0", 0},
      {"-16777201", -16777201},
      {" 12 ", 12},
      {"+7", 7},
      {"$FF00000F", -16777201},
      {"0x10", 16},
      {"", {}},
      {"1.5", {}},
      {"12x", {}},
      {"2147483648", {}},
      {"-", {}},
      {"$", {}},
  };
  // Spaces around the value and a + sign are allowed, and $ or 0x marks hex. Empty text, decimals,
  // trailing junk, a bare sign or prefix, and values past the int32 range give nullopt.
  for (const auto& c : cases) EXPECT_EQ(ParseFileInteger(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace scr
