#pragma once
// JSON: one array per result, one object per row on a line of its own, keys in
// column order. Numbers of numeric columns are written bare when their text is a
// JSON number, booleans as true/false, nulls as null, everything else as a string.
// A column name that repeats an earlier one gets "_2", "_3" ... so that keys stay
// unique. Text that is not valid UTF-8 has its bad bytes replaced by U+FFFD.
#include <string>
#include <string_view>
#include <vector>

#include "tools/qbsql/ResultFormatter.h"

namespace scr::qbsql {

class JsonFormatter : public ResultFormatter {
 public:
  std::unique_ptr<RowWriter> StartRows(std::ostream& out) const override;
  bool StatusOnStdout() const override { return false; }

  // A JSON string literal, quotes included.
  static std::string Quote(std::string_view text);
  // Whether the text is a number in JSON's grammar.
  static bool IsJsonNumber(std::string_view text);
  // The literal of one value of a column of the given field type.
  static std::string Value(std::string_view text, int type);
  // Keys of the columns, made unique.
  static std::vector<std::string> Keys(const ResultTable& table);
};

}  // namespace scr::qbsql
