#pragma once
// The result grid's model: reads the client's result table on demand and converts
// only the cells a view asks for. Rows can be shown in a sorted order (a stable
// permutation made off the window's thread); the table itself is never copied.
#include <QAbstractTableModel>
#include <QFutureWatcher>
#include <atomic>
#include <memory>
#include <vector>

#include "client/ResultTable.h"
#include "workbench/core/ColumnSummaries.h"

struct TSortKey {
  int column = 0;
  bool descending = false;
};

class TResultGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TResultGridModel(QObject* parent = nullptr);
  ~TResultGridModel() override;

  void SetTable(std::shared_ptr<const scr::ResultTable> table);
  const std::shared_ptr<const scr::ResultTable>& Table() const { return table_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // A cell of the table's row (not the grid's position) for role.
  QVariant CellData(size_t tableRow, int column, int role) const;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // Sorts by the keys in order (the first decides first); an empty list restores the
  // table's order. Runs off the window's thread; SortFinished follows.
  void SortBy(std::vector<TSortKey> keys);
  // The keys last asked for, also while their sort still runs.
  const std::vector<TSortKey>& SortKeys() const { return keys_; }
  // The table's row of each grid row; empty: the table's order.
  const std::vector<uint32_t>& Order() const { return order_; }
  // The table's row shown at position row.
  size_t TableRow(int row) const;
  // Whether the column holds numbers (right-aligned, summed).
  bool IsNumeric(int column) const;
  // Titles shown instead of the column names (empty: the name).
  void SetTitle(int column, const QString& title);
  // The footer figures, once SummariesReady has come for the current table.
  const std::vector<TColumnSummary>& Summaries() const { return summaries_; }
  // Row numbers in the row indicator.
  void SetShowRowNumbers(bool show);
  bool ShowsRowNumbers() const { return rowNumbers_; }

 signals:
  void SortFinished();
  void SummariesReady();

 private:
  void StopWork();

  std::shared_ptr<const scr::ResultTable> table_;
  std::vector<uint32_t> order_;  // empty: the table's order
  std::vector<TSortKey> keys_;
  std::vector<QString> titles_;
  QFutureWatcher<std::vector<uint32_t>> sorting_;
  std::vector<TColumnSummary> summaries_;
  QFutureWatcher<std::vector<TColumnSummary>> summarizing_;
  bool rowNumbers_ = true;
  // Set to stop the work on the current table (its sort and summaries), and the
  // current sort alone.
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> sortStop_ = std::make_shared<std::atomic<bool>>(false);
};
