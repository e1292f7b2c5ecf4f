/*
 * Writes a CSV export one line at a time, reusing a single string buffer. The UTF-8 byte-order
 * mark comes before the title line, and EachRow drives the rows under the export control.
 */
#include "workbench/core/CsvExportWriter.h"

#include <string>

#include "client/CsvField.h"

namespace scr {

bool TCsvExportWriter::WriteTo(const TExportSource& source, std::ostream& out,
                               TExportControl& control) const {
  std::string line = "\xEF\xBB\xBF";
  const size_t columns = source.ColumnCount();
  for (size_t c = 0; c < columns; ++c) {
    if (c > 0) line += ',';
    AppendCsvField(line, source.Title(c));
  }
  line += "\r\n";
  out << line;
  return EachRow(source, control, [&](size_t r) {
    line.clear();
    for (size_t c = 0; c < columns; ++c) {
      if (c > 0) line += ',';
      // A null cell adds nothing between the commas; AppendCsvField formats any non-null text,
      // empty text included.
      if (!source.IsNull(r, c)) AppendCsvField(line, source.Text(r, c));
    }
    line += "\r\n";
    out << line;
  });
}

}  // namespace scr
