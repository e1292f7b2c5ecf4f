#pragma once
// One column of a result structure, or one value of a result row.
#include <cstdint>
#include <string>
#include <variant>

namespace scr {

// A value as the reader holds it: text, or the integer or floating-point number it
// converted to for the numeric column types.
using PaxValue = std::variant<std::string, int64_t, double>;

struct TPaxField {
  std::string name;
  int dataType = 0;       // field type code, 0 to 37
  int size = 0;           // declared size
  bool nullable = false;  // column: allows nulls; row value: the value is null
  PaxValue value = std::string();

  // The value as text: numbers in their shortest exact decimal form, without an
  // exponent from 0.0001 up to 15 digits.
  std::string ValueText() const;
};

// Text types of the protocol: 1, 16, 18, 23, 24.
bool IsTextType(int dataType);

}  // namespace scr
