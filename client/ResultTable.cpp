/*
 * Keeps a result table as one text buffer plus, for each cell, an end offset and a null flag. A
 * row is built in a pending row (BeginRow, then SetCell or SetNull, then PostRow) and is copied
 * into the buffer only at PostRow. A reader finds a cell at index row times column count plus
 * column. Its text runs from the previous cell's end to its own. Int and Double parse the trimmed
 * text.
 */
#include "client/ResultTable.h"

#include <charconv>

#include "common/StringUtil.h"

namespace scr {

// Also drops the pending row, so BeginRow must come again before any cell is set.
void ResultTable::Reset() {
  columns_.clear();
  data_.clear();
  ends_.clear();
  nulls_.clear();
  rowCount_ = 0;
  pending_.clear();
  pendingNull_.clear();
}

// Keeps the columns and the pending strings, so the same columns serve the next batch of rows.
void ResultTable::ClearRows() {
  data_.clear();
  ends_.clear();
  nulls_.clear();
  rowCount_ = 0;
}

void ResultTable::AddColumn(ResultColumn column) {
  columns_.push_back(std::move(column));
}

std::optional<size_t> ResultTable::FindColumn(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (IEquals(columns_[i].name, name)) return i;
  }
  return std::nullopt;
}

// resize keeps the strings' capacity, and clear only empties them; every cell starts as null until
// SetCell.
void ResultTable::BeginRow() {
  pending_.resize(columns_.size());
  for (auto& cell : pending_) cell.clear();
  pendingNull_.assign(columns_.size(), 1);
}

// column must be below ColumnCount, with a row begun since the columns last changed.
void ResultTable::SetCell(size_t column, std::string_view text) {
  pending_[column].assign(text);
  pendingNull_[column] = 0;
}

void ResultTable::SetNull(size_t column) {
  pending_[column].clear();
  pendingNull_[column] = 1;
}

// A null cell adds no bytes, so its end equals the previous cell's end. The pending row is emptied
// by BeginRow, not here.
void ResultTable::PostRow() {
  for (size_t i = 0; i < columns_.size(); ++i) {
    data_ += pending_[i];
    ends_.push_back(data_.size());
    nulls_.push_back(pendingNull_[i]);
  }
  ++rowCount_;
}

// With two columns, rows ("ab","c") and (null,"de") give data_ "abcde" and ends_ 2,3,3,5. For
// Text(1,1) the index is 3, begin is ends_[2] = 3 and the length is 2, which gives "de".
std::string_view ResultTable::Text(size_t row, size_t column) const {
  const size_t index = Index(row, column);
  const size_t begin = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(data_).substr(begin, ends_[index] - begin);
}

std::optional<int64_t> ResultTable::Int(size_t row, size_t column) const {
  if (IsNull(row, column)) return std::nullopt;
  return ParseInt64(TrimView(Text(row, column)));
}

std::optional<double> ResultTable::Double(size_t row, size_t column) const {
  if (IsNull(row, column)) return std::nullopt;
  const std::string_view text = TrimView(Text(row, column));
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text left after the number, as in "1.5x", makes end fall short of the text's end, so it gives
  // nothing.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace scr
