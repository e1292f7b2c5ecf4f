/*
 * Checks that AddDecimalTexts adds two decimal strings exactly and returns no value when either
 * one is not a plain decimal. The cases cover integers beyond a double's exact range, signs,
 * leading and trailing zeros, and a bare leading or trailing point. Exponents, empty text, spaces,
 * group separators and a lone sign are refused. Every accepted pair is also added with its
 * operands swapped and must give the same sum.
 */
#include "common/DecimalText.h"

#include <gtest/gtest.h>

namespace scr {
namespace {

struct SumCase {
  const char* a;
  const char* b;
  const char* sum;  // nullptr: not decimals
};

TEST(DecimalText, AddsExactly) {
  const SumCase cases[] = {
      {"0.1", "0.2", "0.3"},
      {"10", "5", "15"},
      {"9007199254740993", "1", "9007199254740994"},  // beyond a double's exact integers
      {"99999999999999999999", "1", "100000000000000000000"},
      {"-1.5", "1.5", "0"},
      {"-0.25", "0.05", "-0.2"},
      {"1.05", "-2", "-0.95"},
      {"+3", "-0", "3"},
      {"007.500", "0.5", "8"},
      {".5", "5.", "5.5"},
      {"1e3", "1", nullptr},
      {"", "1", nullptr},
      {" 1", "1", nullptr},
      {"1,000", "1", nullptr},
      {"-", "1", nullptr},
  };
  for (const auto& c : cases) {
    auto sum = AddDecimalTexts(c.a, c.b);
    if (c.sum == nullptr) {
      EXPECT_FALSE(sum.has_value()) << c.a << " + " << c.b;
    } else {
      ASSERT_TRUE(sum.has_value()) << c.a << " + " << c.b;
      EXPECT_EQ(*sum, c.sum) << c.a << " + " << c.b;
      // Comparing the two optionals also requires the swapped call to return a value.
      EXPECT_EQ(AddDecimalTexts(c.b, c.a), sum) << "commutes: " << c.a << " + " << c.b;
    }
  }
}

}  // namespace
}  // namespace scr
