/*
 * Writes a result as tab-separated text lines through the row loop of the stream writer base.
 */
#include "workbench/core/TextExportWriter.h"

#include <string>

namespace scr {

namespace {

// Replaces each tab, CR or LF with a blank, so "a\tb\nc" becomes "a b c".
void AppendCell(std::string& line, std::string_view text) {
  for (const char c : text) line += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
}

}  // namespace

bool TTextExportWriter::WriteTo(const TExportSource& source, std::ostream& out,
                                TExportControl& control) const {
  // The byte-order mark starts the title line's buffer, so it is written once, ahead of the
  // titles.
  std::string line = "\xEF\xBB\xBF";
  const size_t columns = source.ColumnCount();
  for (size_t c = 0; c < columns; ++c) {
    if (c > 0) line += '\t';
    AppendCell(line, source.Title(c));
  }
  line += "\r\n";
  out << line;
  // The result is EachRow's; the row callback clears and reuses the same line buffer for every
  // row.
  return EachRow(source, control, [&](size_t r) {
    line.clear();
    for (size_t c = 0; c < columns; ++c) {
      if (c > 0) line += '\t';
      AppendCell(line, source.Text(r, c));
    }
    line += "\r\n";
    out << line;
  });
}

}  // namespace scr
