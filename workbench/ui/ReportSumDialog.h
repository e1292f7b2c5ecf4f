#pragma once
// 字段汇总定义对话框: edits one summary of a report. Kept and reused: new mode empties
// name, format, caption and note and the kind, and keeps the chart role.
#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;

namespace scr {

class TReportSumInfo;

class TReportSumDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TReportSumDialog(std::function<void(const QString&)> refuse, QWidget* parent = nullptr);

  void ResetForNew();
  void Fill(const TReportSumInfo& summary);
  void TakeOver(TReportSumInfo& summary) const;

 private:
  void BtnOkClick();

  std::function<void(const QString&)> refuse_;
  QLineEdit* edtField_;
  QComboBox* cmbKind_;
  QLineEdit* edtFormat_;
  QLineEdit* edtCaption_;
  QLineEdit* edtNote_;
  QComboBox* cmbRole_;
};

}  // namespace scr
