/*
 * Maps export positions onto the shared table. A column position picks a TExportColumn and its
 * table index, and a row position goes through the optional row list. A title falls back to the
 * column's name, and the kind comes from the table column's field type.
 */
#include "workbench/reports/TableExportSource.h"

namespace scr {

TTableExportSource::TTableExportSource(std::shared_ptr<const ResultTable> table,
                                       std::vector<TExportColumn> columns,
                                       std::optional<std::vector<size_t>> rows)
    : table_(std::move(table)), columns_(std::move(columns)), rows_(std::move(rows)) {
  if (columns_.empty())
    for (size_t c = 0; c < table_->ColumnCount(); ++c) columns_.push_back({c, {}});
}

std::string TTableExportSource::Title(size_t column) const {
  const auto& chosen = columns_[column];
  return chosen.title.empty() ? table_->Column(chosen.index).name : chosen.title;
}

TCellKind TTableExportSource::Kind(size_t column) const {
  return CellKindOfFieldType(table_->Column(columns_[column].index).type);
}

bool TTableExportSource::IsNull(size_t row, size_t column) const {
  return table_->IsNull(Row(row), columns_[column].index);
}

std::string_view TTableExportSource::Text(size_t row, size_t column) const {
  return table_->Text(Row(row), columns_[column].index);
}

std::string TTableExportSource::Footer(size_t column) const {
  // A footer shorter than the column list leaves the remaining footer cells empty.
  return column < footer_.size() ? footer_[column] : std::string();
}

}  // namespace scr
