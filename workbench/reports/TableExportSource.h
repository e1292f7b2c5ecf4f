#pragma once
// An export source over a client result table: the columns chosen (in display
// order, with their titles), the rows chosen (in the grid's order; all rows in
// the table's order when none are given) and optional footer texts. The table is
// shared, so a window may drop its result while an export still reads it.
#include <memory>
#include <optional>
#include <vector>

#include "client/ResultTable.h"
#include "workbench/reports/ExportSource.h"

namespace scr {

struct TExportColumn {
  size_t index = 0;   // column of the table
  std::string title;  // empty: the column's name
};

class TTableExportSource : public TExportSource {
 public:
  // columns empty: every column of the table in its order.
  TTableExportSource(std::shared_ptr<const ResultTable> table, std::vector<TExportColumn> columns,
                     std::optional<std::vector<size_t>> rows = std::nullopt);

  // One text per chosen column.
  void SetFooter(std::vector<std::string> footer) { footer_ = std::move(footer); }

  size_t ColumnCount() const override { return columns_.size(); }
  std::string Title(size_t column) const override;
  TCellKind Kind(size_t column) const override;
  size_t RowCount() const override { return rows_ ? rows_->size() : table_->RowCount(); }
  bool IsNull(size_t row, size_t column) const override;
  std::string_view Text(size_t row, size_t column) const override;
  bool HasFooter() const override { return !footer_.empty(); }
  std::string Footer(size_t column) const override;

 private:
  size_t Row(size_t row) const { return rows_ ? (*rows_)[row] : row; }

  std::shared_ptr<const ResultTable> table_;
  std::vector<TExportColumn> columns_;
  std::optional<std::vector<size_t>> rows_;
  std::vector<std::string> footer_;
};

}  // namespace scr
