#pragma once
// The result grid of a query window: a table view over TResultGridModel with the
// footer bar, the group panel, a view of the frozen columns laid over its left edge (sharing model
// and selection), and the display settings applied to it.
#include <QTableView>
#include <QWidget>
#include <memory>

#include "workbench/core/GridLook.h"
#include "workbench/core/ResultGridModel.h"

class TFooterBar;
class TGridFindBar;
class TGroupPanel;
class TGroupedGridModel;

class TResultGrid : public QWidget {
  Q_OBJECT

 public:
  explicit TResultGrid(QWidget* parent = nullptr);

  QTableView* View() const { return view_; }
  TResultGridModel* Model() const { return model_; }
  TFooterBar* Footer() const { return footer_; }
  QTableView* Frozen() const { return frozen_; }
  // The rows in groups: the panel above the grid chooses the grouping columns; while
  // rows are grouped the grouped view shows them in place of the grid's own view.
  TGroupPanel* GroupPanel() const { return groupPanel_; }
  TGroupedGridModel* Grouped() const { return grouped_; }
  QTableView* GroupedView() const { return groupedView_; }
  // The view that shows the rows now: the grouped view while grouping, else the grid's.
  QTableView* ShownView() const { return groupedView_->isHidden() ? view_ : groupedView_; }
  // Ctrl+F opens it.
  TGridFindBar* FindBar() const { return findBar_; }

  // Shows the table with widths from its titles and a sample of rows.
  void SetTable(std::shared_ptr<const scr::ResultTable> table);
  // fromExtendedOptions: only the record numbers, the footer and the columns (what
  // the settings dialog applies after a cancel).
  void ApplyLook(const TGridLook& look, bool fromExtendedOptions = false);
  // A fresh grid in place of this one: no table, no sort keys, and the look of a
  // grid that was never set up (fonts, colours, heights, frozen columns).
  void Reset();
  // What the grid shows now: a column's footer kind and fixed footer text, and the
  // frozen columns.
  int FooterKind(int column) const;
  QString Tip(int column) const { return tips_.value(column); }
  int FrozenColumns() const { return frozenColumns_; }
  // Sorting by a title click; with Ctrl the column becomes a further key.
  void SortByColumn(int column, bool addKey);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FitSampleWidths(bool allColumns);
  void UpdateFooter();
  void UpdateFrozen();
  void ShowGrouped(bool grouped);

  QTableView* view_;
  QTableView* frozen_;
  TResultGridModel* model_;
  TFooterBar* footer_;
  TGridFindBar* findBar_;
  TGroupedGridModel* grouped_;
  QTableView* groupedView_;
  TGroupPanel* groupPanel_;
  std::vector<int> footerKinds_;
  QStringList tips_;
  int frozenColumns_ = 0;
  bool fittingCaption_ = false;
};
