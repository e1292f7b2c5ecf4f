#pragma once
// Value texts of the report files: the escapes of the marked attributes and the
// forms of numbers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scr {

// Writing, in this order: "<" to "&lt;", ">" to "&gt;", a double quote to
// "&quote;", CR LF to "&nsp;&nsp;". "&" itself and a lone CR or LF stay.
std::string EscapeText(std::string_view text);
// Reading, in this order: "&lt;", "&gt;", "&quote;", then "&nsp;&nsp;" to CR LF.
// "''" stays as written: the writer never doubles a quote.
std::string UnescapeText(std::string_view text);

// General float text of at most 15 significant digits: fixed notation unless
// the exponent is below -4 or above 14, then "d.dddE-n" or "d.dddEn".
std::string FloatText(double value);
// Integers as the files hold them: optional sign and decimal digits, or
// hexadecimal after "$" or "0x"; blanks around are ignored.
std::optional<int32_t> ParseFileInteger(std::string_view text);
std::optional<double> ParseFileFloat(std::string_view text);

}  // namespace scr
