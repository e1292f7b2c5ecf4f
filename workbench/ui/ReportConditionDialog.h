#pragma once
// The condition dialog of a report: a scrolled area that the report runner fills
// with the conditions' labels, controls and tips, and a bottom panel with
// 执行(&E), 关闭(&C) and 清空(&R). Modal, it returns whether the person executed;
// non-modal, it stays on top and every execute reports to the runner.
#include <QDialog>
#include <functional>

class QPushButton;
class QScrollArea;

namespace scr {

class TReportConditionDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TReportConditionDialog(QWidget* parent = nullptr);
  ~TReportConditionDialog() override;

  // Where the runner puts the controls.
  QWidget* ControlArea() const { return area_; }
  void SetControlAreaSize(int width, int height);
  // Colours the control area and the button panel (a stored colour value).
  void SetBackground(const QColor& color);
  QPushButton* ExecuteButton() const { return btnExecute_; }

  // Called on execute; clearing the flag stops the execute.
  std::function<void(bool& allow)> onCheck;
  // Called on execute in the non-modal form, after the check.
  std::function<void()> onExecute;
  // Called once whenever the form closes.
  std::function<void()> onClose;
  // 清空(&R).
  std::function<void()> onClear;

  // Modal: true when the person executed and the check passed. Non-modal: shown on
  // top without waiting, false.
  bool ShowDialog(bool modal);
  bool IsModalRun() const { return modal_; }
  // The non-modal form runs one execute at a time.
  void SetRunning(bool running);
  // Closes the form (its close event runs).
  void CloseForm();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  void BtnExecuteClick();
  void NotifyClosed();

  QScrollArea* scroll_;
  QWidget* area_;
  QWidget* buttonPanel_;
  QPushButton* btnExecute_;
  QPushButton* btnClose_;
  QPushButton* btnClear_;
  bool modal_ = true;
  bool closed_ = false;
};

}  // namespace scr
