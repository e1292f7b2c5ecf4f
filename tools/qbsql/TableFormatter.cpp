/*
 * Prints a result as aligned columns in two passes. The first pass escapes every header and cell
 * once through CellText, measures its display width and keeps the widest width per column. The
 * second pass writes the centred header, a rule of dashes and '+', and one padded line per row.
 * Flush removes trailing blanks from each line.
 */
#include "tools/qbsql/TableFormatter.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "tools/qbsql/DisplayWidth.h"

namespace scr::qbsql {
namespace {

void AppendCell(std::string& line, std::string_view text, size_t width, size_t columnWidth,
                bool right) {
  // A cell wider than its column gets no padding instead of a negative gap.
  const size_t gap = columnWidth > width ? columnWidth - width : 0;
  if (right) line.append(gap, ' ');
  line += text;
  if (!right) line.append(gap, ' ');
}

// Ends a line without trailing blanks (a null or short value in the last column).
void Flush(std::ostream& out, std::string& line) {
  const size_t end = line.find_last_not_of(' ');
  // A line of blanks only becomes empty.
  line.erase(end == std::string::npos ? 0 : end + 1);
  line += '\n';
  out << line;
  line.clear();
}

}  // namespace

std::string TableFormatter::CellText(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes 0x80 and above are kept unchanged, so UTF-8 characters pass through whole.
    if (byte >= 0x20 && byte != 0x7F) {
      text += c;
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\t') {
      text += "\\t";
    } else {
      char escape[8];
      // Every other control byte becomes four characters: byte 0x01 gives "\x01". The 8-byte
      // buffer holds those four characters and the terminator.
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    }
  }
  return text;
}

void TableFormatter::Write(const ResultTable& table, std::ostream& out) const {
  const size_t columns = table.ColumnCount();
  // A result with no columns prints nothing at all, not even a header.
  if (columns == 0) return;
  const size_t rows = table.RowCount();

  // Cell texts are formed once; a row's cells are kept with their widths.
  std::vector<std::string> cells(rows * columns);
  std::vector<size_t> cellWidths(rows * columns);
  std::vector<std::string> headers(columns);
  std::vector<size_t> widths(columns);
  std::vector<bool> right(columns);
  for (size_t c = 0; c < columns; ++c) {
    headers[c] = CellText(table.Column(c).name);
    widths[c] = DisplayWidth(headers[c]);
    right[c] = IsNumericType(table.Column(c).type);
  }
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < columns; ++c) {
      const size_t i = r * columns + c;
      // A null cell keeps an empty string of width 0, so it shows as blanks.
      if (!table.IsNull(r, c)) cells[i] = CellText(table.Text(r, c));
      cellWidths[i] = DisplayWidth(cells[i]);
      widths[c] = std::max(widths[c], cellWidths[i]);
    }
  }

  // Header names are centred over their columns.
  std::string line;
  for (size_t c = 0; c < columns; ++c) {
    line += c == 0 ? " " : " | ";
    // The gap is never negative because each width started at its header's width. For a gap of 7,
    // 3 blanks go left and 4 go right.
    const size_t gap = widths[c] - DisplayWidth(headers[c]);
    line.append(gap / 2, ' ');
    line += headers[c];
    line.append(gap - gap / 2, ' ');
  }
  Flush(out, line);
  for (size_t c = 0; c < columns; ++c) {
    if (c > 0) line += '+';
    // Each '+' lines up with a '|' in the data lines. Column 0 takes " " plus w0 plus " " before
    // its '|', which is w0+2 characters, the same count as its dashes.
    line.append(widths[c] + 2, '-');
  }
  Flush(out, line);
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < columns; ++c) {
      const size_t i = r * columns + c;
      line += c == 0 ? " " : " | ";
      AppendCell(line, cells[i], cellWidths[i], widths[c], right[c]);
    }
    Flush(out, line);
  }
}

}  // namespace scr::qbsql
