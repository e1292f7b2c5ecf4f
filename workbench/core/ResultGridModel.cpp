/*
 * Holds a shared, read-only result table and shows it through an optional row order. Sorting and
 * column summaries run through QtConcurrent. Their finished handlers accept a result only if it
 * still matches the current table's size and the sort is still on. stop_ covers all the work on
 * one table, while sortStop_ covers one sort. data maps a view row through order_, and CellData
 * serves by table row, which is how the grouped model reads cells.
 */
#include "workbench/core/ResultGridModel.h"

#include <QtConcurrent/QtConcurrentRun>

#include "workbench/core/RowOrder.h"

TResultGridModel::TResultGridModel(QObject* parent) : QAbstractTableModel(parent) {
  connect(&sorting_, &QFutureWatcher<std::vector<uint32_t>>::finished, this, [this] {
    // An empty future left by StopWork, a cancelled one, or a sort switched off since it started
    // brings no order.
    if (sorting_.isCanceled() || sorting_.future().resultCount() == 0 || keys_.empty()) return;
    std::vector<uint32_t> order = sorting_.result();
    // The size check drops an order built for another table.
    if (order.size() != (table_ ? table_->RowCount() : 0)) return;
    // The row count is unchanged, so a layout change is announced rather than a reset.
    emit layoutAboutToBeChanged();
    order_ = std::move(order);
    emit layoutChanged();
    emit SortFinished();
  });
  connect(&summarizing_, &QFutureWatcher<std::vector<TColumnSummary>>::finished, this, [this] {
    if (summarizing_.isCanceled() || summarizing_.future().resultCount() == 0) return;
    std::vector<TColumnSummary> summaries = summarizing_.result();
    // The size check drops summaries built for another table.
    if (summaries.size() != (table_ ? table_->ColumnCount() : 0)) return;
    summaries_ = std::move(summaries);
    emit SummariesReady();
  });
}

// Unlike StopWork, the destructor waits for both tasks after telling them to stop.
TResultGridModel::~TResultGridModel() {
  *stop_ = true;
  sorting_.waitForFinished();
  summarizing_.waitForFinished();
}

void TResultGridModel::StopWork() {
  // The work still running on the previous table is told to stop and is no longer
  // watched, so none of its results reach this table; the window does not wait.
  *stop_ = true;
  // The tasks already running keep the old flag, now true, while the new table's work gets a fresh
  // one.
  stop_ = std::make_shared<std::atomic<bool>>(false);
  sorting_.setFuture(QFuture<std::vector<uint32_t>>());
  summarizing_.setFuture(QFuture<std::vector<TColumnSummary>>());
}

void TResultGridModel::SetTable(std::shared_ptr<const scr::ResultTable> table) {
  StopWork();
  beginResetModel();
  table_ = std::move(table);
  order_.clear();
  keys_.clear();
  // An empty title means the header falls back to the column's own name.
  titles_.assign(table_ ? table_->ColumnCount() : 0, QString());
  summaries_.clear();
  endResetModel();
  // Summaries start for each new table without waiting to be asked.
  if (table_)
    summarizing_.setFuture(QtConcurrent::run(
        [table = table_, stop = stop_] { return SummarizeColumns(*table, stop.get()); }));
}

void TResultGridModel::SetShowRowNumbers(bool show) {
  rowNumbers_ = show;
  if (rowCount() > 0) emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

int TResultGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !table_ ? 0 : static_cast<int>(table_->RowCount());
}

int TResultGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !table_ ? 0 : static_cast<int>(table_->ColumnCount());
}

size_t TResultGridModel::TableRow(int row) const {
  // With no order, a view row is the table row. With order_ {2,0,1}, view row 0 shows table row 2.
  return order_.empty() ? static_cast<size_t>(row) : order_[static_cast<size_t>(row)];
}

bool TResultGridModel::IsNumeric(int column) const {
  return table_ && column >= 0 && static_cast<size_t>(column) < table_->ColumnCount() &&
         IsNumericType(table_->Column(static_cast<size_t>(column)).type);
}

QVariant TResultGridModel::data(const QModelIndex& index, int role) const {
  if (!table_ || !index.isValid()) return {};
  return CellData(TableRow(index.row()), index.column(), role);
}

QVariant TResultGridModel::CellData(size_t row, int column, int role) const {
  if (!table_ || row >= table_->RowCount() || column < 0 ||
      static_cast<size_t>(column) >= table_->ColumnCount())
    return {};
  const auto c = static_cast<size_t>(column);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
      // A null cell shows nothing and has no tooltip.
      if (table_->IsNull(row, c)) return {};
      const std::string_view text = table_->Text(row, c);
      // The tooltip appears only for texts of 40 or more UTF-8 bytes.
      if (role == Qt::ToolTipRole && text.size() < 40) return {};
      return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::TextAlignmentRole:
      return IsNumeric(column) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                               : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant TResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (!table_ || role != Qt::DisplayRole) return {};
  // Row numbers start at 1. When they are off, an empty string is given rather than no value.
  if (orientation == Qt::Vertical) return rowNumbers_ ? QVariant(section + 1) : QVariant(QString());
  if (section < 0 || static_cast<size_t>(section) >= table_->ColumnCount()) return {};
  // A title set by SetTitle takes precedence over the column's name.
  if (!titles_[static_cast<size_t>(section)].isEmpty())
    return titles_[static_cast<size_t>(section)];
  return QString::fromStdString(table_->Column(static_cast<size_t>(section)).name);
}

void TResultGridModel::SetTitle(int column, const QString& title) {
  if (column < 0 || static_cast<size_t>(column) >= titles_.size()) return;
  titles_[static_cast<size_t>(column)] = title;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

void TResultGridModel::SortBy(std::vector<TSortKey> keys) {
  if (!table_) return;
  // Clearing the sort returns to table order at once and still emits SortFinished, so a grouped
  // view groups again.
  if (keys.empty()) {
    emit layoutAboutToBeChanged();
    order_.clear();
    keys_.clear();
    emit layoutChanged();
    emit SortFinished();
    return;
  }
  // A sort still running is superseded: the watcher reports only the newest.
  keys_ = keys;
  *sortStop_ = true;
  sortStop_ = std::make_shared<std::atomic<bool>>(false);
  sorting_.setFuture(
      QtConcurrent::run([table = table_, keys = std::move(keys), stop = sortStop_, all = stop_] {
        // An empty order fails the size check in the finished handler unless the table has no
        // rows.
        return all->load() ? std::vector<uint32_t>{} : SortedRowOrder(*table, keys, stop.get());
      }));
}
