#pragma once
// The table of the service's client workers: one row per status row seen so far,
// in order of first appearance, columns "进程号" to "设定超时时间". Rows are only
// ever appended, so a view keeps its selection and scroll position.
#include <QAbstractTableModel>

namespace scr {

class TInstanceInfoHandler;

class TWorkerTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TWorkerTableModel(TInstanceInfoHandler& rows, QObject* parent = nullptr);

  // Takes the status slot (RefreshRows) and shows what changed; false when the slot
  // held nothing.
  bool Refresh();
  // Shows the handler's rows as they are now.
  void Sync();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // "休眠" for 0, "运行" for 1, the number otherwise.
  static QString StateText(int state);

 private:
  TInstanceInfoHandler& rows_;
  int shown_ = 0;
};

}  // namespace scr
