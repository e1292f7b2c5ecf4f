/*
 * Checks CompressLevel::Parse. It accepts "auto" in any letter case or a single digit 0 to 9,
 * ignoring surrounding whitespace, and refuses anything else. Text() of a parsed level parses back
 * to an equal value.
 */
#include "protocol/CompressLevel.h"

#include <gtest/gtest.h>

namespace scr {
namespace {

TEST(CompressLevel, ParsesAutoAndOneDigit) {
  const struct {
    const char* text;
    int level;  // kAuto, a level, or -2 for refused text
  } cases[] = {
      {"auto", CompressLevel::kAuto},
      {" AUTO ", CompressLevel::kAuto},
      {"0", 0},
      {"9", 9},
      {" 3\t", 3},
      {"", -2},
      {"10", -2},
      {"-1", -2},
      {"3.0", -2},
      {"fast", -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = CompressLevel::Parse(c.text);
    if (c.level == -2) {
      EXPECT_FALSE(parsed.has_value());
      continue;
    }
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->Level(), c.level);
    EXPECT_EQ(CompressLevel::Parse(parsed->Text()), parsed) << "the text form reads back";
  }
  // Fixed with a level above 9 does not keep the number; it gives auto.
  EXPECT_TRUE(CompressLevel::Fixed(12).IsAuto()) << "out of range";
}

}  // namespace
}  // namespace scr
