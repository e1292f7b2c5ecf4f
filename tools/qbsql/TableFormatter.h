#pragma once
// An aligned text table: a header, a rule, one line per row. Widths are terminal
// columns (Chinese characters take two); numbers are right-aligned, other values
// left-aligned; a null is an empty cell. Control characters inside a value are
// shown as escapes (\n, \r, \t, \xNN) so every row stays on one line.
#include <string>
#include <string_view>

#include "tools/qbsql/ResultFormatter.h"

namespace scr::qbsql {

class TableFormatter : public ResultFormatter {
 public:
  void Write(const ResultTable& table, std::ostream& out) const override;
  bool StatusOnStdout() const override { return true; }

  // The value as it appears in a cell.
  static std::string CellText(std::string_view value);
};

}  // namespace scr::qbsql
