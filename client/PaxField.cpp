#include "client/PaxField.h"

#include <charconv>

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

std::string TPaxField::ValueText() const {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  char buf[40];
  std::to_chars_result r{};
  if (const auto* i = std::get_if<int64_t>(&value))
    r = std::to_chars(buf, buf + sizeof buf, *i);
  else
    r = std::to_chars(buf, buf + sizeof buf, std::get<double>(value));
  return std::string(buf, r.ptr);
}

}  // namespace scr
