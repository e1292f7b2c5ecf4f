#include "workbench/ui/GridMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <algorithm>

#include "workbench/reports/TableExportSource.h"
#include "workbench/ui/ExportRunner.h"
#include "workbench/ui/ResultGrid.h"

namespace scr {

TGridMenu::TGridMenu(TDesktopFace& face, QWidget* parent)
    : QMenu(parent), face_(face), exports_(face) {
  n_selectAll = addAction(QStringLiteral("选择所有数据"));
  n_copydata = addAction(QStringLiteral("复制数据"));
  n_exportSelectData = addAction(QStringLiteral("选择区域另存为"));
  connect(n_selectAll, &QAction::triggered, this, [this] {
    if (grid_) grid_->View()->selectAll();
  });
  connect(n_copydata, &QAction::triggered, this, [this] {
    if (grid_) CopySelection(*grid_);
  });
  connect(n_exportSelectData, &QAction::triggered, this, &TGridMenu::SaveSelection);
}

void TGridMenu::Attach(TResultGrid* grid) {
  QTableView* view = grid->View();
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view, &QWidget::customContextMenuRequested, this, [this, grid, view](QPoint at) {
    if (!grid->Model()->Table()) return;
    grid_ = grid;
    popup(view->viewport()->mapToGlobal(at));
  });
}

TGridSnapshot TGridMenu::Snapshot(const TResultGrid& grid, bool selectedOnly) {
  TGridSnapshot snapshot;
  const TResultGridModel* model = grid.Model();
  if (!model || !model->Table()) return snapshot;
  snapshot.table = model->Table();
  const QHeaderView* header = grid.View()->horizontalHeader();
  const QModelIndexList selected = grid.View()->selectionModel()->selectedIndexes();
  const bool onlySelected = selectedOnly && !selected.isEmpty();
  for (int visual = 0; visual < header->count(); ++visual) {
    const int column = header->logicalIndex(visual);
    if (header->isSectionHidden(column)) continue;
    if (onlySelected && std::none_of(selected.begin(), selected.end(),
                                     [column](const auto& i) { return i.column() == column; }))
      continue;
    snapshot.columns.push_back(static_cast<size_t>(column));
    snapshot.titles << model->headerData(column, Qt::Horizontal).toString();
  }
  if (onlySelected) {
    std::vector<int> picked;
    for (const QModelIndex& index : selected) picked.push_back(index.row());
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    for (int row : picked) snapshot.rows.push_back(model->TableRow(row));
  } else {
    const int rows = model->rowCount();
    snapshot.rows.reserve(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) snapshot.rows.push_back(model->TableRow(row));
  }
  return snapshot;
}

std::shared_ptr<const TExportSource> TGridMenu::SourceOf(const TGridSnapshot& snapshot) {
  if (!snapshot.table) return nullptr;
  std::vector<TExportColumn> columns;
  for (size_t i = 0; i < snapshot.columns.size(); ++i)
    columns.push_back({snapshot.columns[i], snapshot.titles[qsizetype(i)].toStdString()});
  return std::make_shared<TTableExportSource>(snapshot.table, std::move(columns), snapshot.rows);
}

void TGridMenu::CopySelection(const TResultGrid& grid) {
  const TGridSnapshot snapshot = Snapshot(grid, true);
  if (!snapshot.table) return;
  QString text = snapshot.titles.join('\t') + "\n";
  QString html = "<table><tr>";
  for (const QString& title : snapshot.titles) html += "<th>" + title.toHtmlEscaped() + "</th>";
  html += "</tr>";
  for (size_t row : snapshot.rows) {
    QStringList cells;
    html += "<tr>";
    for (size_t column : snapshot.columns) {
      const std::string_view cell = snapshot.table->Text(row, column);
      const QString value = QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
      cells << value;
      html += "<td>" + value.toHtmlEscaped() + "</td>";
    }
    html += "</tr>";
    text += cells.join('\t') + "\n";
  }
  html += "</table>";
  auto* mime = new QMimeData;
  mime->setText(text);
  mime->setHtml(html);
  QApplication::clipboard()->setMimeData(mime);
}

void TGridMenu::SaveSelection() {
  if (!grid_) return;
  QPointer<TResultGrid> grid = grid_;
  auto request = exports_.SaveSelection(
      true, [grid] { return grid ? SourceOf(Snapshot(*grid, true)) : nullptr; });
  if (request) TExportRunner::Start(*request, face_, parentWidget());
}

}  // namespace scr
