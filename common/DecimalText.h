#pragma once
// Exact arithmetic on decimal texts ("-12.50", "3", "0.1"), for sums that must not
// pick up the rounding of binary floating point: 0.1 + 0.2 is "0.3", and integers
// beyond 2^53 keep every digit.
#include <optional>
#include <string>
#include <string_view>

namespace scr {

// True for an optional sign, digits, and optionally "." and more digits (at least
// one digit in all). Blanks, exponents and thousands separators are not decimals.
bool IsDecimalText(std::string_view text);

// The exact sum in the shortest form: no leading zeros, no trailing fraction zeros,
// no "-0". Nothing when either text is not a decimal.
std::optional<std::string> AddDecimalTexts(std::string_view a, std::string_view b);

}  // namespace scr
