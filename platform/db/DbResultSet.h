#pragma once
// The result of a query: column metadata and every row, read before the first
// row is handed out (or, from DbConnection::QueryBatches, one batch of its rows). Values of all
// rows live in one byte buffer with one offset per cell, so reading 100,000 rows allocates per
// buffer growth, not per value.
//
// Stored value of a cell:
//   - binary columns (IsBinaryFieldType): the raw bytes;
//   - every other column: its text form, normalised so that every back end gives
//     the same text: dates "YYYY-MM-DD", times "HH:MM:SS", date and time
//     "YYYY-MM-DD HH:MM:SS" (fractions and zones dropped), booleans "True"/"False",
//     integers in decimal, decimals without trailing fractional zeros, floating
//     point with 15 significant digits ("1.5", "1E20"), text as UTF-8.
//   - a null: empty, with the null flag set.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scr {

struct DbColumn {
  std::string name;        // as the database gives it
  int type = 0;            // field type code 0..37
  int size = 0;            // data size in bytes (text: declared length + 1)
  std::string nativeType;  // the back end's own type name, for messages and docs
};

class DbResultSet {
 public:
  DbResultSet() = default;

  // Drops columns and rows but keeps the buffers' capacity for the next query.
  void Clear();
  // Drops the rows but keeps the columns (and the buffers' capacity).
  void ClearRows();

  size_t RowCount() const { return rows_; }
  size_t ColumnCount() const { return columns_.size(); }
  bool Empty() const { return rows_ == 0; }
  const DbColumn& Column(size_t col) const { return columns_[col]; }
  const std::vector<DbColumn>& Columns() const { return columns_; }
  // Index of the column with that name (case-insensitive), or -1.
  int FindColumn(std::string_view name) const;

  bool IsNull(size_t row, size_t col) const { return nulls_[Cell(row, col)] != 0; }
  // Whether the first row's value is null; false when there are no rows.
  bool FirstRowNull(size_t col) const { return rows_ > 0 && IsNull(0, col); }
  // The stored value (see above); empty for a null. Valid until the next change.
  std::string_view Value(size_t row, size_t col) const {
    const size_t cell = Cell(row, col);
    return std::string_view(data_.data() + offsets_[cell], offsets_[cell + 1] - offsets_[cell]);
  }
  // The text form: the stored value, or upper-case hexadecimal for binary columns.
  std::string Text(size_t row, size_t col) const;
  // Appends the value text written into a recordset: "null" for a null; for text
  // types "&l&t;" and "&g&t;" become "<" and ">"; binary as upper-case hexadecimal;
  // a non-null value with an empty text form is empty for the types that keep
  // empty text and "null" for the others.
  void AppendValueText(std::string& out, size_t row, size_t col) const;
  // The value read as an integer (decimal text, a decimal's integer part); fallback
  // for a null or a text that is no number.
  int64_t AsInt64(size_t row, size_t col, int64_t fallback = 0) const;

  // Building, for the back ends: add the columns, then per row one Append* per
  // column followed by EndRow.
  void AddColumn(DbColumn column) { columns_.push_back(std::move(column)); }
  DbColumn& MutableColumn(size_t col) { return columns_[col]; }
  void AppendNull();
  void AppendValue(std::string_view bytes);
  // Reserves n bytes at the end of the buffer for the current cell and returns them;
  // ShrinkValue then gives back what was not used. For direct reads.
  char* AppendValueSpace(size_t n);
  void ShrinkValue(size_t unused);
  void EndRow() { ++rows_; }
  // Hint before filling: expected rows and total value bytes.
  void Reserve(size_t rows, size_t bytes);

 private:
  size_t Cell(size_t row, size_t col) const { return row * columns_.size() + col; }
  void EnsureStart();

  std::vector<DbColumn> columns_;
  size_t rows_ = 0;
  std::string data_;
  std::vector<size_t> offsets_;  // cell i spans offsets_[i] .. offsets_[i + 1]
  std::vector<uint8_t> nulls_;
};

}  // namespace scr
