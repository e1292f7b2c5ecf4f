#pragma once
// TServerSelectDialog, "服务器选择": the connected server ids, each with a tick box.
#include <QDialog>
#include <QListWidget>

class TServerSelectDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TServerSelectDialog(QWidget* parent = nullptr);

  void AddServer(const QString& id);
  // Lists exactly these ids in this order; an id listed before keeps its tick.
  void SetServers(const QStringList& ids);
  // False for an id not in the list, else whether its box is ticked.
  bool IsServerSelected(const QString& id) const;

  QListWidget* ListServer;
};
