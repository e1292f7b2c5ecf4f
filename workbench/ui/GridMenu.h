#pragma once
// The context menu of the result grids outside the query windows (the union
// analysis, the data explorer): 选择所有数据, 复制数据 and 选择区域另存为, each
// acting on the grid the menu was opened on.
#include <QMenu>
#include <QPointer>

#include "workbench/core/ExportCommands.h"
#include "workbench/core/GridSnapshot.h"

class TDesktopFace;
class TResultGrid;

namespace scr {

class TGridMenu : public QMenu {
  Q_OBJECT

 public:
  TGridMenu(TDesktopFace& face, QWidget* parent);

  // Opens the menu on the grid's context-menu requests once it shows a result.
  void Attach(TResultGrid* grid);

  // The grid's visible columns in display order and its rows in its order (while
  // grouped: the grouped view's rows, without the groups' lines); selectedOnly: the
  // selected area, read as ranges (every row when nothing is selected).
  static TGridSnapshot Snapshot(const TResultGrid& grid, bool selectedOnly);
  static bool HasSelection(const TResultGrid& grid);
  // The snapshot as rows for a file writer.
  static std::shared_ptr<const TExportSource> SourceOf(const TGridSnapshot& snapshot);
  // The selected area to the clipboard as tab-separated text and, for a small area,
  // as an HTML table; a large area is copied off the window's thread with progress
  // and a cancel (window: the progress dialog's parent). Nothing selected copies
  // nothing.
  static void CopySelection(const TResultGrid& grid, QWidget* window);

  QAction *n_selectAll, *n_copydata, *n_exportSelectData;

 private:
  void SaveSelection();

  TDesktopFace& face_;
  TExportCommands exports_;
  QPointer<TResultGrid> grid_;  // the grid the menu was opened on last
};

}  // namespace scr
