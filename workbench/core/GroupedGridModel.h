#pragma once
// The result grid's rows in groups: a model layered over TResultGridModel that shows
// a header line per group (value, row count, and per column the footer's figure for
// the group's rows) before the group's rows. Cells and titles come from the grid's
// model; the grouping is made off the window's thread whenever the grouping columns,
// the table or the grid's sort change, and can be stopped.
#include <QAbstractTableModel>
#include <QFutureWatcher>
#include <atomic>
#include <memory>
#include <vector>

#include "workbench/core/RowGrouping.h"

class TResultGridModel;

class TGroupedGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // On a group line: the group's level (0 outermost); nothing on a row's line.
  static constexpr int kGroupLevelRole = Qt::UserRole + 1;

  explicit TGroupedGridModel(TResultGridModel* source, QObject* parent = nullptr);
  ~TGroupedGridModel() override;

  // Groups by the columns, the first outermost; an empty list ends the grouping.
  void SetGroupColumns(std::vector<int> columns);
  const std::vector<int>& GroupColumns() const { return columns_; }
  // Whether a grouping is being made.
  bool Busy() const { return grouping_.isRunning(); }
  // Stops the grouping being made; the grouping columns are dropped.
  void Cancel();
  // The footer kind of each column (as the footer bar: 1 count, 2 sum, 3 average);
  // numeric columns without one show their sum on group lines.
  void SetFooterKinds(std::vector<int> kinds);
  // The group of a line, or nullptr for a line of a row.
  const TRowGroup* GroupAt(int line) const;
  // The table's row of a line, or -1 for a group's line.
  int64_t TableRowAt(int line) const;
  // The column whose cell of a group line carries the group's value and count.
  void SetCaptionColumn(int column);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 signals:
  // The grouping columns changed (also when cleared with a new table or a cancel).
  void GroupColumnsChanged();
  void GroupingStarted();
  void GroupingReady();

 private:
  void Regroup();
  void StopRunning();
  QString Caption(const TRowGroup& group) const;

  TResultGridModel* source_;
  std::vector<int> columns_;
  std::vector<int> footerKinds_;
  int captionColumn_ = 0;
  TRowGrouping shown_;
  QFutureWatcher<TRowGrouping> grouping_;
  std::shared_ptr<std::atomic<bool>> stop_;
};
