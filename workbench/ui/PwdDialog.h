#pragma once
// Asks for the report edit password before the report designer opens.
#include <QDialog>

class QLineEdit;

namespace scr {

class TPwdDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TPwdDialog(QWidget* parent = nullptr);
  QString Password() const;

 private:
  QLineEdit* edtPassword_;
};

}  // namespace scr
