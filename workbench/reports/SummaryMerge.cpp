#include "workbench/reports/SummaryMerge.h"

#include <cstdio>
#include <cstdlib>

#include "common/DecimalText.h"
#include "common/StringUtil.h"
#include "platform/db/FieldType.h"

namespace scr {

namespace {

bool IsExactType(int type) {
  switch (type) {
    case kFtSmallint:
    case kFtInteger:
    case kFtWord:
    case kFtAutoInc:
    case kFtLargeint:
    case kFtCurrency:
    case kFtBCD:
    case kFtFMTBcd:
      return true;
    default:
      return false;
  }
}

std::string FloatText(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "%.15g", value);
  return buffer;
}

}  // namespace

TSummaryMerge::TSummaryMerge(std::string keySetField) : keySetField_(std::move(keySetField)) {}

bool TSummaryMerge::TakeColumns(const ResultTable& result) {
  columns_ = result.Columns();
  kinds_.clear();
  for (const auto& column : columns_)
    kinds_.push_back(IsExactType(column.type)  ? Kind::kExact
                     : column.type == kFtFloat ? Kind::kFloat
                                               : Kind::kKept);
  for (const std::string& piece : Split(keySetField_, ",")) {
    std::string name = Trim(piece);
    if (name.empty()) continue;
    auto column = result.FindColumn(name);
    if (!column) {
      keyProblem_ = "汇总键值字段不存在: " + name;
      return false;
    }
    keyColumns_.push_back(*column);
    kinds_[*column] = Kind::kKept;  // keys are compared, never added up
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
    key += std::to_string(text.size());
    key += ':';
    key += text;
  }
  return key;
}

void TSummaryMerge::AddInto(Row& into, const ResultTable& result, size_t row) const {
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (kinds_[c] == Kind::kKept || result.IsNull(row, c)) continue;  // a null adds 0
    std::string_view text = result.Text(row, c);
    auto& cell = into[c];
    if (kinds_[c] == Kind::kExact) {
      auto sum = AddDecimalTexts(cell.value_or("0"), text);
      if (sum) cell = *sum;
    } else {
      double base = cell ? std::strtod(cell->c_str(), nullptr) : 0.0;
      cell = FloatText(base + std::strtod(std::string(text).c_str(), nullptr));
    }
  }
}

bool TSummaryMerge::Merge(const ResultTable& result) {
  if (result.ColumnCount() == 0 || !keyProblem_.empty()) return false;
  if (columns_.empty()) {
    if (!TakeColumns(result)) return false;
  } else if (!SameColumns(result)) {
    return false;
  }
  for (size_t r = 0; r < result.RowCount(); ++r) {
    if (!keyColumns_.empty()) {
      auto [found, added] = rowOfKey_.try_emplace(KeyOf(result, r), rows_.size());
      if (!added) {
        AddInto(rows_[found->second], result, r);
        continue;
      }
    }
    Row copy(columns_.size());
    for (size_t c = 0; c < columns_.size(); ++c)
      if (!result.IsNull(r, c)) copy[c] = std::string(result.Text(r, c));
    rows_.push_back(std::move(copy));
  }
  return true;
}

ResultTable TSummaryMerge::Table() const {
  ResultTable table;
  for (const auto& column : columns_) table.AddColumn(column);
  for (const auto& row : rows_) {
    table.BeginRow();
    for (size_t c = 0; c < row.size(); ++c)
      if (row[c]) table.SetCell(c, *row[c]);
    table.PostRow();
  }
  return table;
}

}  // namespace scr
