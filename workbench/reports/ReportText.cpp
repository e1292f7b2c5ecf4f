/*
 * Converts between values in memory and the text forms stored in report files. The escape pair
 * works as chained whole-string replacements, and FloatText writes doubles with a short exponent.
 * The two parsers read numbers back and reject any text with characters left over after the
 * number.
 */
#include "workbench/reports/ReportText.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "common/StringUtil.h"

namespace scr {

std::string EscapeText(std::string_view text) {
  std::string out = ReplaceAll(text, "<", "&lt;");
  out = ReplaceAll(out, ">", "&gt;");
  out = ReplaceAll(out, "\"", "&quote;");
  return ReplaceAll(out, "\r\n", "&nsp;&nsp;");
}

std::string UnescapeText(std::string_view text) {
  std::string out = ReplaceAll(text, "&lt;", "<");
  out = ReplaceAll(out, "&gt;", ">");
  out = ReplaceAll(out, "&quote;", "\"");
  return ReplaceAll(out, "&nsp;&nsp;", "\r\n");
}

std::string FloatText(double value) {
  if (value == 0) return "0";  // also -0
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  std::string text = buffer;
  // "1.5E-07" and "1E+20" become "1.5E-7" and "1E20".
  const size_t e = text.find('E');
  if (e == std::string::npos) return text;
  // Example: "1.5E-07" leaves "-07", whose sign is noted and removed; leading zeros drop to "7",
  // and the mantissa with "E" is rejoined with "-7". An exponent of only zeros becomes "0".
  std::string exponent = text.substr(e + 1);
  const bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
  const size_t digits = exponent.find_first_not_of('0');
  exponent = digits == std::string::npos ? "0" : exponent.substr(digits);
  return text.substr(0, e + 1) + (negative ? "-" : "") + exponent;
}

std::optional<int32_t> ParseFileInteger(std::string_view text) {
  std::string_view t = TrimView(text);
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  // std::from_chars takes no "$" or "0x" prefix, so the prefix is stripped here; the sign, already
  // removed, is applied after parsing, so "-$10" gives -16.
  if (!t.empty() && t[0] == '$') {
    base = 16;
    t.remove_prefix(1);
  } else if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty()) return std::nullopt;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, base);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  if (negative) value = -value;
  // Hexadecimal covers the full 32 bits ($FF00000F is a system colour).
  if (base == 16 && !negative && value > INT32_MAX && value <= UINT32_MAX)
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  // Decimal values, and hexadecimal ones wider than 32 bits, must fit int32: "4278190095" gives
  // nothing, while "$FF00000F" was taken by the branch above.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<double> ParseFileFloat(std::string_view text) {
  const std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  double value = 0;
  // The default general format reads both fixed and exponent forms, so FloatText output such as
  // "1.5E-7" parses back.
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

}  // namespace scr
