/*
 * Streams a result as CSV through the RowWriter that StartRows hands out. Each call of Rows
 * appends lines to a string block, which is written to the stream once it reaches a megabyte, and
 * again at End. The header comes from the first batch that has columns, so later batches add only
 * rows.
 */
#include "tools/qbsql/CsvFormatter.h"

#include "client/CsvField.h"

namespace scr::qbsql {
namespace {

// Output is collected into blocks of about this size before it goes to the stream.
constexpr size_t kBlock = size_t{1} << 20;

class CsvRowWriter : public RowWriter {
 public:
  explicit CsvRowWriter(std::ostream& out) : out_(out) { block_.reserve(kBlock + 4096); }

  void Rows(const ResultTable& table) override {
    const size_t columns = table.ColumnCount();
    if (columns == 0) return;
    if (!headWritten_) {
      for (size_t c = 0; c < columns; ++c) {
        if (c > 0) block_ += ',';
        AppendCsvField(block_, table.Column(c).name);
      }
      block_ += "\r\n";
      headWritten_ = true;
    }
    for (size_t r = 0; r < table.RowCount(); ++r) {
      for (size_t c = 0; c < columns; ++c) {
        if (c > 0) block_ += ',';
        // A null cell writes nothing between its commas.
        if (!table.IsNull(r, c)) AppendCsvField(block_, table.Text(r, c));
      }
      block_ += "\r\n";
      // The size is checked after each whole row, so a block ends on a row boundary and can pass
      // kBlock by the length of one row.
      if (block_.size() >= kBlock) Flush();
    }
  }

  void End() override { Flush(); }

 private:
  void Flush() {
    out_.write(block_.data(), static_cast<std::streamsize>(block_.size()));
    block_.clear();
  }

  std::ostream& out_;
  std::string block_;
  bool headWritten_ = false;
};

}  // namespace

std::unique_ptr<RowWriter> CsvFormatter::StartRows(std::ostream& out) const {
  return std::make_unique<CsvRowWriter>(out);
}

}  // namespace scr::qbsql
