#pragma once
// The client's in-memory result table: column definitions and rows of values with
// nulls. All cell texts of the table live in one buffer; a cell is an offset pair
// and a null flag, so a large result costs no allocation per value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scr {

struct ResultColumn {
  std::string name;
  int type = 0;  // field type code, 0 to 37
  int size = 0;  // display size; 0 when the type has none
};

class ResultTable {
 public:
  // Drops the rows and the column definitions.
  void Reset();
  // Drops the rows only.
  void ClearRows();
  void AddColumn(ResultColumn column);
  size_t ColumnCount() const { return columns_.size(); }
  const ResultColumn& Column(size_t index) const { return columns_[index]; }
  const std::vector<ResultColumn>& Columns() const { return columns_; }
  // Position of the column, names compared without letter case.
  std::optional<size_t> FindColumn(std::string_view name) const;

  // Building a row: BeginRow, then any cells (unset cells are null), then PostRow.
  void BeginRow();
  void SetCell(size_t column, std::string_view text);
  void SetNull(size_t column);
  void PostRow();

  size_t RowCount() const { return rowCount_; }
  bool IsNull(size_t row, size_t column) const { return nulls_[Index(row, column)] != 0; }
  // The cell's text; "" for a null.
  std::string_view Text(size_t row, size_t column) const;
  // The cell read as a number; nothing for a null or a text that is not one.
  std::optional<int64_t> Int(size_t row, size_t column) const;
  std::optional<double> Double(size_t row, size_t column) const;

  // Bytes held by the cell texts.
  size_t DataBytes() const { return data_.size(); }

 private:
  size_t Index(size_t row, size_t column) const { return row * columns_.size() + column; }

  std::vector<ResultColumn> columns_;
  std::string data_;
  std::vector<uint64_t> ends_;  // end offset of every cell in data_, row by row
  std::vector<uint8_t> nulls_;
  size_t rowCount_ = 0;
  // The row being built; its strings keep their capacity from row to row.
  std::vector<std::string> pending_;
  std::vector<uint8_t> pendingNull_;
};

}  // namespace scr
