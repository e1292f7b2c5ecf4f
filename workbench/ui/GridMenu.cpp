/*
 * Builds the context menu of the result grids and turns a grid's shown view and selection into a
 * TGridSnapshot for the copy and export runners. Attach wires both views of a grid to pop up the
 * menu and records that grid in grid_, which the three actions use. Snapshot reads the selection
 * as ranges, merges their row spans, keeps the picked visible columns in display order and maps
 * each view line to a table row. SourceOf wraps a snapshot as an export source.
 */
#include "workbench/ui/GridMenu.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>

#include "workbench/core/GroupedGridModel.h"

#include "workbench/reports/TableExportSource.h"
#include "workbench/ui/CopyRunner.h"
#include "workbench/ui/ExportRunner.h"
#include "workbench/ui/ResultGrid.h"

namespace scr {

TGridMenu::TGridMenu(TDesktopFace& face, QWidget* parent)
    : QMenu(parent), face_(face), exports_(face) {
  n_selectAll = addAction(QStringLiteral("选择所有数据"));
  n_copydata = addAction(QStringLiteral("复制数据"));
  n_exportSelectData = addAction(QStringLiteral("选择区域另存为"));
  connect(n_selectAll, &QAction::triggered, this, [this] {
    if (grid_) grid_->ShownView()->selectAll();
  });
  connect(n_copydata, &QAction::triggered, this, [this] {
    if (grid_) CopySelection(*grid_, parentWidget());
  });
  connect(n_exportSelectData, &QAction::triggered, this, &TGridMenu::SaveSelection);
}

void TGridMenu::Attach(TResultGrid* grid) {
  for (QTableView* view : {grid->View(), grid->GroupedView()}) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, grid, view](QPoint at) {
      // Without a result table no menu opens and grid_ keeps the previous grid.
      if (!grid->Model()->Table()) return;
      grid_ = grid;
      popup(view->viewport()->mapToGlobal(at));
    });
  }
}

TGridSnapshot TGridMenu::Snapshot(const TResultGrid& grid, bool selectedOnly) {
  TGridSnapshot snapshot;
  const TResultGridModel* model = grid.Model();
  if (!model || !model->Table()) return snapshot;
  snapshot.table = model->Table();
  // Whether the grouped view is shown decides how lines are turned into table rows below.
  const bool grouped = !grid.GroupedView()->isHidden();
  const QTableView* view = grid.ShownView();
  // The selection as ranges: a whole column of a million rows is one range, never a
  // million indexes.
  const QItemSelection selection = view->selectionModel()->selection();
  // When selectedOnly is set but nothing is selected, every row and every visible column is taken.
  const bool onlySelected = selectedOnly && !selection.isEmpty();
  // Indexed by logical column. Every entry starts true unless only the selection counts, in which
  // case the ranges set the covered columns.
  std::vector<bool> picked(static_cast<size_t>(model->columnCount()), !onlySelected);
  std::vector<std::pair<int, int>> spans;
  if (onlySelected) {
    for (const QItemSelectionRange& range : selection) {
      for (int c = range.left(); c <= range.right(); ++c) picked[static_cast<size_t>(c)] = true;
      spans.emplace_back(range.top(), range.bottom());
    }
    // Sorted spans are merged when they overlap or touch. For example, (0,4), (3,9) and (10,12)
    // become (0,12), so no line is taken twice.
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& span : spans) {
      if (!merged.empty() && span.first <= merged.back().second + 1)
        merged.back().second = std::max(merged.back().second, span.second);
      else
        merged.push_back(span);
    }
    spans = std::move(merged);
  } else {
    // Every line of the shown view. An empty view gives (0,-1), which adds no rows.
    spans.emplace_back(0, view->model()->rowCount() - 1);
  }
  const QHeaderView* header = view->horizontalHeader();
  for (int visual = 0; visual < header->count(); ++visual) {
    const int column = header->logicalIndex(visual);
    if (header->isSectionHidden(column) || !picked[static_cast<size_t>(column)]) continue;
    snapshot.columns.push_back(static_cast<size_t>(column));
    snapshot.titles << model->headerData(column, Qt::Horizontal).toString();
  }
  // Lines of the grouped view that head a group carry no row.
  const TGroupedGridModel* lines = grid.Grouped();
  for (const auto& [top, bottom] : spans) {
    snapshot.rows.reserve(snapshot.rows.size() + static_cast<size_t>(bottom - top + 1));
    for (int line = top; line <= bottom; ++line) {
      if (!grouped) {
        // Ungrouped, the model's TableRow gives the table row behind each line.
        snapshot.rows.push_back(model->TableRow(line));
      } else if (const int64_t row = lines->TableRowAt(line); row >= 0) {
        snapshot.rows.push_back(static_cast<size_t>(row));
      }
    }
  }
  return snapshot;
}

bool TGridMenu::HasSelection(const TResultGrid& grid) {
  return grid.ShownView()->selectionModel()->hasSelection();
}

std::shared_ptr<const TExportSource> TGridMenu::SourceOf(const TGridSnapshot& snapshot) {
  if (!snapshot.table) return nullptr;
  std::vector<TExportColumn> columns;
  for (size_t i = 0; i < snapshot.columns.size(); ++i)
    columns.push_back({snapshot.columns[i], snapshot.titles[qsizetype(i)].toStdString()});
  return std::make_shared<TTableExportSource>(snapshot.table, std::move(columns), snapshot.rows);
}

void TGridMenu::CopySelection(const TResultGrid& grid, QWidget* window) {
  // Nothing selected, nothing copied.
  if (!grid.Model()->Table() || !HasSelection(grid)) return;
  TCopyRunner::Start(Snapshot(grid, true), window);
}

void TGridMenu::SaveSelection() {
  if (!grid_) return;
  // A QPointer, so the callback returns nullptr rather than touching a grid deleted before the
  // export asks for rows.
  QPointer<TResultGrid> grid = grid_;
  auto request = exports_.SaveSelection(
      true, [grid] { return grid ? SourceOf(Snapshot(*grid, true)) : nullptr; });
  // Without a request nothing is started.
  if (request) TExportRunner::Start(*request, face_, parentWidget());
}

}  // namespace scr
