#pragma once
// Two strings: a value and its caption (option groups) or a shown text and its
// search code (drop-down boxes).
#include <string>

namespace scr {

struct TValuePair {
  std::string first;
  std::string second;
};

}  // namespace scr
