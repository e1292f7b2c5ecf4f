/*
 * Shows the result grid's rows grouped, with a header line before each group's rows. Each entry of
 * shown_.lines is either a table row (zero or more) or a group coded as -1 minus its index in
 * shown_.groups. GroupRows builds the grouping on a pool thread, working from copies of the table
 * pointer, the columns and the sort keys. Its result replaces the lines through a model reset only
 * if the run was not cancelled and the grouping is still on. A new table clears the grouping and
 * its columns, and a finished sort groups again. A row's cells are read from the source by table
 * row, while a group line makes its caption and footer figures here.
 */
#include "workbench/core/GroupedGridModel.h"

#include <QtConcurrent/QtConcurrentRun>

#include "workbench/core/ResultGridModel.h"

TGroupedGridModel::TGroupedGridModel(TResultGridModel* source, QObject* parent)
    : QAbstractTableModel(parent), source_(source) {
  connect(&grouping_, &QFutureWatcher<TRowGrouping>::finished, this, [this] {
    // A run cancelled, or a grouping switched off while it ran, leaves the lines as they are.
    if (grouping_.isCanceled() || columns_.empty()) return;
    TRowGrouping result = grouping_.result();
    // Returning here keeps the previous grouping on screen rather than showing an empty view.
    if (result.lines.empty() && source_->rowCount() > 0) return;  // stopped
    beginResetModel();
    shown_ = std::move(result);
    endResetModel();
    emit GroupingReady();
  });
  // A new table ends the grouping; a new sort orders the rows within the groups anew.
  connect(source_, &QAbstractItemModel::modelReset, this, [this] {
    StopRunning();
    beginResetModel();
    shown_ = {};
    // The signal is emitted only when there was a grouping to end, so resetting an ungrouped view
    // stays quiet.
    const bool hadColumns = !columns_.empty();
    columns_.clear();
    endResetModel();
    if (hadColumns) emit GroupColumnsChanged();
  });
  connect(source_, &TResultGridModel::SortFinished, this, [this] {
    if (!columns_.empty()) Regroup();
  });
  connect(source_, &QAbstractItemModel::headerDataChanged, this,
          &QAbstractItemModel::headerDataChanged);
}

// The work holds its own share of the table, so nothing waits for it: it is told to
// stop and its result, if it still comes, is dropped.
TGroupedGridModel::~TGroupedGridModel() {
  StopRunning();
}

void TGroupedGridModel::StopRunning() {
  if (stop_) *stop_ = true;
}

void TGroupedGridModel::SetGroupColumns(std::vector<int> columns) {
  // Out-of-range columns are dropped before the comparison: {2, 9} on a 5-column table becomes
  // {2}. A list equal to the current one changes nothing and does not group again.
  std::erase_if(columns, [this](int c) { return c < 0 || c >= source_->columnCount(); });
  if (columns == columns_) return;
  columns_ = std::move(columns);
  emit GroupColumnsChanged();
  if (!columns_.empty()) {
    Regroup();
    return;
  }
  // With no columns the running work is told to stop, and the view drops to no lines at once.
  StopRunning();
  beginResetModel();
  shown_ = {};
  endResetModel();
}

void TGroupedGridModel::Cancel() {
  // Acts only while a run is in progress. Going through SetGroupColumns also emits
  // GroupColumnsChanged, because the columns are cleared.
  if (!Busy()) return;
  SetGroupColumns({});
}

void TGroupedGridModel::Regroup() {
  // Without a table nothing starts, but the columns stay set.
  if (!source_->Table()) return;
  // A grouping still running is superseded: the watcher reports only the newest.
  StopRunning();
  // The earlier flag stays true for the task that holds it, and each run gets a flag of its own.
  stop_ = std::make_shared<std::atomic<bool>>(false);
  // The task holds its own shares of the table and the flag, so later changes to the columns or
  // keys do not reach a run already started.
  grouping_.setFuture(
      QtConcurrent::run([table = source_->Table(), columns = columns_, keys = source_->SortKeys(),
                         stop = stop_] { return GroupRows(*table, columns, keys, stop.get()); }));
  emit GroupingStarted();
}

void TGroupedGridModel::SetFooterKinds(std::vector<int> kinds) {
  footerKinds_ = std::move(kinds);
  // The footer kinds change only the text of group lines, so every cell is announced as changed
  // instead of resetting the model.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TGroupedGridModel::SetCaptionColumn(int column) {
  if (column == captionColumn_) return;
  captionColumn_ = column;
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

const TRowGroup* TGroupedGridModel::GroupAt(int line) const {
  // A line out of range gives nullptr, the same answer as a row's line.
  if (line < 0 || static_cast<size_t>(line) >= shown_.lines.size()) return nullptr;
  const int64_t entry = shown_.lines[static_cast<size_t>(line)];
  // Decoding the entry: -1 is group 0 and -3 is group 2.
  return entry < 0 ? &shown_.groups[static_cast<size_t>(-1 - entry)] : nullptr;
}

int64_t TGroupedGridModel::TableRowAt(int line) const {
  if (line < 0 || static_cast<size_t>(line) >= shown_.lines.size()) return -1;
  const int64_t entry = shown_.lines[static_cast<size_t>(line)];
  // Entries zero or above are the table rows themselves.
  return entry < 0 ? -1 : entry;
}

int TGroupedGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.lines.size());
}

int TGroupedGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : source_->columnCount();
}

QString TGroupedGridModel::Caption(const TRowGroup& group) const {
  const QString title = source_->headerData(group.column, Qt::Horizontal).toString();
  // A null group value is shown as a fixed placeholder text.
  const QString value = group.null ? QStringLiteral("(空)") : group.value;
  // Each level indents by four spaces. A level-1 group on column "city" with value "Oslo" and 12
  // rows reads "    city: Oslo (12)".
  return QString(group.level * 4, QLatin1Char(' ')) +
         QStringLiteral("%1: %2 (%3)").arg(title, value).arg(group.rows);
}

QVariant TGroupedGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<size_t>(index.row()) >= shown_.lines.size()) return {};
  const int64_t entry = shown_.lines[static_cast<size_t>(index.row())];
  // The entries already hold table rows, so they go straight to CellData and skip the source's
  // sort order.
  if (entry >= 0) return source_->CellData(static_cast<size_t>(entry), index.column(), role);
  const TRowGroup& group = shown_.groups[static_cast<size_t>(-1 - entry)];
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole: {
      if (column == captionColumn_) return Caption(group);
      // A column with no summary for this group shows blank.
      if (static_cast<size_t>(column) >= group.summaries.size()) return {};
      const TColumnSummary& summary = group.summaries[static_cast<size_t>(column)];
      int kind = static_cast<size_t>(column) < footerKinds_.size()
                     ? footerKinds_[static_cast<size_t>(column)]
                     : 0;
      // Kind 0 (none) and kind 4 fall back to the sum (2) for numeric summaries. Other summaries
      // fall back to 0.
      if (kind == 0 || kind == 4) kind = summary.numeric ? 2 : 0;
      return FooterText(kind, summary, group.rows, QString());
    }
    case kGroupLevelRole:
      return group.level;
    case Qt::TextAlignmentRole:
      // The caption cell is always left-aligned, even when it sits in a numeric column.
      return column == captionColumn_     ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
             : source_->IsNumeric(column) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                          : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

QVariant TGroupedGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Group lines have no vertical header, so only column titles are passed through.
  if (orientation == Qt::Horizontal) return source_->headerData(section, orientation, role);
  return {};
}
