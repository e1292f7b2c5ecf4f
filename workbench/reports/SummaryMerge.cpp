/*
 * Builds a union summary. The first merged result fixes the columns and the key indices, and later
 * results must repeat the column names in any letter case. Each of their rows is either folded
 * into the row with the same key or appended. Rows are kept as optional texts, with null as empty.
 * Non-key values are added as decimal text where possible and as doubles otherwise. Table rebuilds
 * a result table, giving a text-typed column the number type a later result gave it when all its
 * values read as numbers.
 */
#include "workbench/reports/SummaryMerge.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/DecimalText.h"
#include "common/StringUtil.h"
#include "platform/db/FieldType.h"

namespace scr {

namespace {

bool IsNumberType(int type) {
  switch (type) {
    case kFtSmallint:
    case kFtInteger:
    case kFtWord:
    case kFtAutoInc:
    case kFtLargeint:
    case kFtFloat:
    case kFtCurrency:
    case kFtBCD:
    case kFtFMTBcd:
      return true;
    default:
      return false;
  }
}

std::optional<double> FloatOf(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  // from_chars accepts inf and nan and stops early on "12abc". Both cases are rejected here.
  if (ec != std::errc() || at != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool ReadsAsNumber(std::string_view text) {
  return IsDecimalText(text) || FloatOf(text).has_value();
}

// The sum of two texts that read as numbers: exact on decimals, else in double
// precision. Nothing when either is not a number.
std::optional<std::string> AddNumberTexts(std::string_view a, std::string_view b) {
  if (auto exact = AddDecimalTexts(a, b)) return exact;
  const auto x = FloatOf(a);
  const auto y = FloatOf(b);
  if (!x || !y) return std::nullopt;
  char buffer[40];
  // %.15g drops double noise: 0.1 + 0.2 prints as 0.3, not 0.30000000000000004.
  std::snprintf(buffer, sizeof(buffer), "%.15g", *x + *y);
  return std::string(buffer);
}

}  // namespace

TSummaryMerge::TSummaryMerge(std::string keySetField) : keySetField_(std::move(keySetField)) {}

bool TSummaryMerge::TakeColumns(const ResultTable& result) {
  columns_ = result.Columns();
  isKey_.assign(columns_.size(), false);
  numberColumn_.assign(columns_.size(), ResultColumn{});
  for (const std::string& piece : Split(keySetField_, ",")) {
    std::string name = Trim(piece);
    if (name.empty()) continue;
    auto column = result.FindColumn(name);
    if (!column) {
      // Once this is set, Merge refuses this result and every later one, so no partial summary is
      // built.
      keyProblem_ = "汇总键值字段不存在: " + name;
      return false;
    }
    keyColumns_.push_back(*column);
    isKey_[*column] = true;  // keys are compared, never added up
  }
  return true;
}

bool TSummaryMerge::SameColumns(const ResultTable& result) const {
  if (result.ColumnCount() != columns_.size()) return false;
  for (size_t c = 0; c < columns_.size(); ++c)
    if (!IEquals(result.Column(c).name, columns_[c].name)) return false;
  return true;
}

std::string TSummaryMerge::KeyOf(const ResultTable& result, size_t row) const {
  std::string key;
  for (size_t column : keyColumns_) {
    std::string_view text = result.Text(row, column);
    // A length prefix keeps keys from colliding across columns: ("ab","c") gives "2:ab1:c", while
    // ("a","bc") gives "1:a2:bc".
    key += std::to_string(text.size());
    key += ':';
    key += text;
  }
  return key;
}

void TSummaryMerge::AddInto(Row& into, const ResultTable& result, size_t row) const {
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (isKey_[c] || result.IsNull(row, c)) continue;  // a null adds 0
    // A value that is not a number, or a kept text it would go onto, stays as it is.
    auto& cell = into[c];
    // value_or("0") lets a cell that started as null take the incoming value as its sum.
    if (auto sum = AddNumberTexts(cell.value_or("0"), result.Text(row, c))) cell = std::move(*sum);
  }
}

bool TSummaryMerge::Merge(const ResultTable& result) {
  // A result without columns has nothing to compare, so it cannot fix the summary's shape.
  if (result.ColumnCount() == 0 || !keyProblem_.empty()) return false;
  if (columns_.empty()) {
    if (!TakeColumns(result)) return false;
  } else if (!SameColumns(result)) {
    return false;
  }
  // This runs for every result, the first included, so a column that the first service typed as
  // text can still pick up a number type from a later one.
  for (size_t c = 0; c < columns_.size(); ++c)
    if (!numberColumn_[c].type && IsNumberType(result.Column(c).type))
      numberColumn_[c] = result.Column(c);
  for (size_t r = 0; r < result.RowCount(); ++r) {
    if (!keyColumns_.empty()) {
      // try_emplace records the index the new row will get. When the key is already there, the row
      // is folded into the earlier one instead.
      auto [found, added] = rowOfKey_.try_emplace(KeyOf(result, r), rows_.size());
      if (!added) {
        AddInto(rows_[found->second], result, r);
        continue;
      }
    }
    // A new row copies every text, keys included, and its nulls stay empty optionals.
    Row copy(columns_.size());
    for (size_t c = 0; c < columns_.size(); ++c)
      if (!result.IsNull(r, c)) copy[c] = std::string(result.Text(r, c));
    rows_.push_back(std::move(copy));
  }
  return true;
}

bool TSummaryMerge::AllNumbers(size_t column) const {
  for (const auto& row : rows_)
    if (row[column] && !ReadsAsNumber(*row[column])) return false;
  return true;
}

ResultTable TSummaryMerge::Table() const {
  ResultTable table;
  for (size_t c = 0; c < columns_.size(); ++c) {
    ResultColumn column = columns_[c];
    // Key columns and columns that are already numeric keep their own type.
    if (!isKey_[c] && !IsNumberType(column.type) && numberColumn_[c].type && AllNumbers(c)) {
      column.type = numberColumn_[c].type;
      column.size = numberColumn_[c].size;
    }
    table.AddColumn(std::move(column));
  }
  for (const auto& row : rows_) {
    table.BeginRow();
    for (size_t c = 0; c < row.size(); ++c)
      if (row[c]) table.SetCell(c, *row[c]);
    table.PostRow();
  }
  return table;
}

}  // namespace scr
