#include "tools/qbsql/CsvFormatter.h"

namespace scr::qbsql {

namespace {

bool NeedsQuotes(std::string_view value) {
  return value.empty() || value.find_first_of(",\"\r\n") != std::string_view::npos ||
         value.front() == ' ' || value.back() == ' ';
}

void AppendField(std::string& out, std::string_view value) {
  if (!NeedsQuotes(value)) {
    out.append(value);
    return;
  }
  out += '"';
  for (const char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Output is collected into blocks of about this size before it goes to the stream.
constexpr size_t kBlock = size_t{1} << 20;

}  // namespace

std::string CsvFormatter::Field(std::string_view value) {
  std::string field;
  AppendField(field, value);
  return field;
}

void CsvFormatter::Write(const ResultTable& table, std::ostream& out) const {
  const size_t columns = table.ColumnCount();
  if (columns == 0) return;
  std::string block;
  block.reserve(kBlock + 4096);
  for (size_t c = 0; c < columns; ++c) {
    if (c > 0) block += ',';
    AppendField(block, table.Column(c).name);
  }
  block += "\r\n";
  for (size_t r = 0; r < table.RowCount(); ++r) {
    for (size_t c = 0; c < columns; ++c) {
      if (c > 0) block += ',';
      if (!table.IsNull(r, c)) AppendField(block, table.Text(r, c));
    }
    block += "\r\n";
    if (block.size() >= kBlock) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

}  // namespace scr::qbsql
