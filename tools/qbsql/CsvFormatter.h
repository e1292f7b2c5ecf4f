#pragma once
// CSV after RFC 4180: a header line with the column names, one line per row, lines
// ended by CR LF. A field is quoted when it holds a comma, a double quote, CR or
// LF, or begins or ends with a blank; a double quote inside is doubled. A null is
// an empty unquoted field, an empty text a quoted one (""), so the two stay apart.
#include <string>
#include <string_view>

#include "tools/qbsql/ResultFormatter.h"

namespace scr::qbsql {

class CsvFormatter : public ResultFormatter {
 public:
  void Write(const ResultTable& table, std::ostream& out) const override;
  bool StatusOnStdout() const override { return false; }

  // One field as written (never null).
  static std::string Field(std::string_view value);
};

}  // namespace scr::qbsql
