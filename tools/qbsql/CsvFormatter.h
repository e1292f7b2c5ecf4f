#pragma once
// CSV after RFC 4180 (the field rule of client/CsvField.h): a header line with the
// column names, one line per row, lines ended by CR LF.
#include <string>
#include <string_view>

#include "tools/qbsql/ResultFormatter.h"

namespace scr::qbsql {

class CsvFormatter : public ResultFormatter {
 public:
  std::unique_ptr<RowWriter> StartRows(std::ostream& out) const override;
  bool StatusOnStdout() const override { return false; }
};

}  // namespace scr::qbsql
