#pragma once
// 报表参数定义: edits one condition of a report. The dialog is kept and reused, so
// what new mode does not reset keeps the content of its previous use.
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;

namespace scr {

class TReportDetail;

class TReportParamDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kValueRows = 20;

  explicit TReportParamDialog(std::function<void(const QString&)> refuse,
                              QWidget* parent = nullptr);

  // New mode: name, default value and value-selection statement emptied, 等于,
  // "0 文本框", control width 120, placeholder name emptied; the rest stays.
  void ResetForNew();
  void Fill(const TReportDetail& condition);
  void TakeOver(TReportDetail& condition) const;

 private:
  void BtnOkClick();
  QSpinBox* SizeBox();
  QSpinBox* PositionBox();

  std::function<void(const QString&)> refuse_;
  QLineEdit* edtName_;
  QComboBox* cmbOperator_;
  QLineEdit* edtDefault_;
  QComboBox* cmbKind_;
  QLineEdit* edtVariant_;
  QLineEdit* edtValField_;
  QLineEdit* edtYes_;
  QLineEdit* edtNo_;
  QTableWidget* values_;
  QLineEdit* edtCapField_;
  QLineEdit* edtBaseType_;
  QPlainTextEdit* edtSelect_;
  QLineEdit* edtNote_;
  QCheckBox* chkCapVisible_;
  QCheckBox* chkTipVisible_;
  QSpinBox* ctrlLeft_;
  QSpinBox* ctrlTop_;
  QSpinBox* ctrlWidth_;
  QSpinBox* ctrlHeight_;
  QSpinBox* lblLeft_;
  QSpinBox* lblTop_;
  QSpinBox* lblWidth_;
  QSpinBox* lblHeight_;
  QSpinBox* tipLeft_;
  QSpinBox* tipTop_;
  QSpinBox* tipWidth_;
  QSpinBox* tipHeight_;
  QCheckBox* chkAllowNull_;
  QCheckBox* chkAutoClear_;
};

}  // namespace scr
