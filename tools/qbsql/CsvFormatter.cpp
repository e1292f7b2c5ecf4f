#include "tools/qbsql/CsvFormatter.h"

namespace scr::qbsql {

std::string CsvFormatter::Field(std::string_view value) {
  const bool quote = value.empty() || value.find_first_of(",\"\r\n") != std::string_view::npos ||
                     value.front() == ' ' || value.back() == ' ';
  if (!quote) return std::string(value);
  std::string field;
  field.reserve(value.size() + 2);
  field += '"';
  for (char c : value) {
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}

void CsvFormatter::Write(const ResultTable& table, std::ostream& out) const {
  const size_t columns = table.ColumnCount();
  if (columns == 0) return;
  for (size_t c = 0; c < columns; ++c) {
    if (c > 0) out.put(',');
    out << Field(table.Column(c).name);
  }
  out << "\r\n";
  for (size_t r = 0; r < table.RowCount(); ++r) {
    for (size_t c = 0; c < columns; ++c) {
      if (c > 0) out.put(',');
      if (!table.IsNull(r, c)) out << Field(table.Text(r, c));
    }
    out << "\r\n";
  }
}

}  // namespace scr::qbsql
