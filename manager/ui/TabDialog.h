/*
 * Declares the table editor: a dialog built from TabFields, whose Fields returns the edited values
 * and whose OkClick accepts only when the handler's check returns no message.
 */
#pragma once
// The table dialog "表定义": one table of a query scheme.
#include <QDialog>

#include "manager/core/TabDialogHandler.h"

class QLineEdit;
class QPlainTextEdit;

namespace scr {

class TTabDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TTabDialog(const TabFields& fields, QWidget* parent = nullptr);

  TabFields Fields() const;
  void SetFields(const TabFields& fields);
  void OkClick();

 private:
  QLineEdit* EditTabId_ = nullptr;
  QLineEdit* EditTableName_ = nullptr;
  QLineEdit* EditParentTabId_ = nullptr;
  QLineEdit* EditNote_ = nullptr;
  QLineEdit* EditLinkFields_ = nullptr;
  QPlainTextEdit* EditCommand_ = nullptr;
  QLineEdit* EditSFTabId_ = nullptr;
};

}  // namespace scr
