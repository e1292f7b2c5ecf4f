#include "client/PaxField.h"

#include <charconv>
#include <cmath>

namespace scr {

bool IsTextType(int dataType) {
  switch (dataType) {
    case 1:
    case 16:
    case 18:
    case 23:
    case 24:
      return true;
    default:
      return false;
  }
}

namespace {

// Shortest exact digits, written out as a plain decimal like the service's own
// texts; only magnitudes beyond 15 digits or below 0.0001 take an exponent
// (the shortest form alone turns 100000 into "1e+05").
std::to_chars_result FloatText(char* first, char* last, double value) {
  const double magnitude = std::fabs(value);
  if (magnitude == 0 || std::isnan(value) || (magnitude >= 1e-4 && magnitude < 1e15))
    return std::to_chars(first, last, value, std::chars_format::fixed);
  return std::to_chars(first, last, value, std::chars_format::scientific);
}

}  // namespace

std::string TPaxField::ValueText() const {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  char buf[40];
  std::to_chars_result r{};
  if (const auto* i = std::get_if<int64_t>(&value))
    r = std::to_chars(buf, buf + sizeof buf, *i);
  else
    r = FloatText(buf, buf + sizeof buf, std::get<double>(value));
  return std::string(buf, r.ptr);
}

}  // namespace scr
