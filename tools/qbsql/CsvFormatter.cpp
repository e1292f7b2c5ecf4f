#include "tools/qbsql/CsvFormatter.h"

#include "client/CsvField.h"

namespace scr::qbsql {

namespace {

// Output is collected into blocks of about this size before it goes to the stream.
constexpr size_t kBlock = size_t{1} << 20;

}  // namespace

void CsvFormatter::Write(const ResultTable& table, std::ostream& out) const {
  const size_t columns = table.ColumnCount();
  if (columns == 0) return;
  std::string block;
  block.reserve(kBlock + 4096);
  for (size_t c = 0; c < columns; ++c) {
    if (c > 0) block += ',';
    AppendCsvField(block, table.Column(c).name);
  }
  block += "\r\n";
  for (size_t r = 0; r < table.RowCount(); ++r) {
    for (size_t c = 0; c < columns; ++c) {
      if (c > 0) block += ',';
      if (!table.IsNull(r, c)) AppendCsvField(block, table.Text(r, c));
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
