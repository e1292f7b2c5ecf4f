#pragma once
// The scheme dialog "表联合查询方案编辑": one query scheme and its table list. It
// edits a copy; the caller takes the edited scheme at "确定(&O)".
#include <QDialog>
#include <memory>

#include "manager/core/SlnDialogHandler.h"

class QLineEdit;
class QTreeWidget;

namespace scr {

class TSlnDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TSlnDialog(std::unique_ptr<TSlnDialogHandler> handler, QWidget* parent = nullptr);

  SlnFields Fields() const;
  void SetFields(const SlnFields& fields);
  QTreeWidget* TableList() const { return lv_; }
  // The edited scheme, after the dialog was accepted.
  std::unique_ptr<TSln> TakeScheme() { return std::move(taken_); }

  void OkClick();
  void NewTabClick();
  void EditTabClick();
  void DeleteTabClick();

 private:
  void FillTables();

  std::unique_ptr<TSlnDialogHandler> handler_;
  std::unique_ptr<TSln> taken_;
  QLineEdit* EditSlnId_ = nullptr;
  QLineEdit* EditMainTabId_ = nullptr;
  QLineEdit* EditNote_ = nullptr;
  QTreeWidget* lv_ = nullptr;
};

}  // namespace scr
