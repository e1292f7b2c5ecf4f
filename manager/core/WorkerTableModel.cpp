/*
 * Shows a TInstanceInfoHandler's rows as eight fixed columns. The model stores only shown_, the
 * row count already announced to views, and reads every cell from the handler when a view asks.
 * Refresh pulls new status into the handler, and Sync tells views which rows to add and which
 * cells to repaint.
 */
#include "manager/core/WorkerTableModel.h"

#include "serverconf/InstanceInfoHandler.h"

namespace scr {
namespace {

const char* const kHeaders[] = {"进程号", "状态",     "开始时间",     "结束时间",
                                "请求数", "打开实例", "设定超时时间", "加密"};
// Must match the number of kHeaders entries and the cases handled in data.
constexpr int kColumns = 8;

QString Text(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

}  // namespace

TWorkerTableModel::TWorkerTableModel(TInstanceInfoHandler& rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows) {
  Sync();
}

bool TWorkerTableModel::Refresh() {
  const bool taken = rows_.RefreshRows();
  if (taken) Sync();
  return taken;
}

void TWorkerTableModel::Sync() {
  const int count = rows_.Count();
  // Only growth is announced. For example, with shown_ 3 and a count of 5, rows 3 and 4 are
  // inserted, then all 5 by 8 cells are marked changed. A smaller count is not announced.
  if (count > shown_) {
    beginInsertRows({}, shown_, count - 1);
    shown_ = count;
    endInsertRows();
  }
  // The whole shown range is repainted, since the model keeps no copy of old values to compare
  // against.
  if (shown_ > 0) emit dataChanged(index(0, 0), index(shown_ - 1, kColumns - 1));
}

int TWorkerTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

int TWorkerTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TWorkerTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  const TInstanceInfo* row = rows_.At(index.row());
  // An index with no row in the handler shows as empty.
  if (!row) return {};
  switch (index.column()) {
    case 0:
      return Text(row->name);
    case 1:
      return StateText(row->state);
    case 2:
      return Text(row->startTime);
    case 3:
      return Text(row->endTime);
    case 4:
      return Text(row->requestCount);
    case 5:
      return Text(row->instance);
    case 6:
      return Text(row->idleLimit);
    case 7:
      return Text(row->encryption);
    default:
      return {};
  }
}

QVariant TWorkerTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal display headers have text, so rows carry no numbers.
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  if (section < 0 || section >= kColumns) return {};
  return QString::fromUtf8(kHeaders[section]);
}

QString TWorkerTableModel::StateText(int state) {
  if (state == 0) return QStringLiteral("休眠");
  if (state == 1) return QStringLiteral("运行");
  return QString::number(state);
}

}  // namespace scr
