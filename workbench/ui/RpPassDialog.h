#pragma once
// Changes the report edit password: the original one, the new one and its repetition.
// 确定(&O) asks the check first; a refused change keeps the dialog open with what was typed.
#include <functional>

#include <QDialog>

class QLineEdit;

namespace scr {

class TrpPassDialog : public QDialog {
  Q_OBJECT
 public:
  // Returns the message that refuses the change, empty to accept it.
  using Check =
      std::function<QString(const QString& original, const QString& fresh, const QString& repeat)>;
  // Shows a refusal to the person at the screen.
  using Refuse = std::function<void(const QString& message)>;

  TrpPassDialog(Check check, Refuse refuse, QWidget* parent = nullptr);
  QString NewPassword() const;

 private:
  void BtnOkClick();

  Check check_;
  Refuse refuse_;
  QLineEdit* edtOriginal_;
  QLineEdit* edtNew_;
  QLineEdit* edtRepeat_;
};

}  // namespace scr
