/*
 * Builds the condition dialog's frame and sends its buttons and keys to the callbacks the runner
 * sets. BtnExecuteClick runs onCheck first, then either accepts a modal run or calls onExecute.
 * CloseForm rejects a modal run and closes otherwise. Both routes reach NotifyClosed through done
 * or closeEvent, which calls onClose at most once between ShowDialog calls.
 */
#include "workbench/ui/ReportConditionDialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "workbench/lang/FormTranslator.h"

namespace scr {

TReportConditionDialog::TReportConditionDialog(QWidget* parent)
    : QDialog(parent),
      scroll_(new QScrollArea(this)),
      area_(new QWidget),
      buttonPanel_(new QWidget(this)),
      btnExecute_(new QPushButton(QStringLiteral("执行(&E)"), buttonPanel_)),
      btnClose_(new QPushButton(QStringLiteral("关闭(&C)"), buttonPanel_)),
      btnClear_(new QPushButton(QStringLiteral("清空(&R)"), buttonPanel_)) {
  setObjectName(QStringLiteral("ReportConditionDialog"));
  TFormTranslator::MarkRuntimeText(this);  // titled after its report
  area_->setObjectName(QStringLiteral("conditionArea"));
  btnExecute_->setObjectName(QStringLiteral("btnExecute"));
  btnClose_->setObjectName(QStringLiteral("btnClose"));
  btnClear_->setObjectName(QStringLiteral("btnClear"));
  scroll_->setWidget(area_);
  // The area is not resized with the scroll area; it keeps the size from SetControlAreaSize and
  // scrolls when the dialog is smaller.
  scroll_->setWidgetResizable(false);
  scroll_->setFrameShape(QFrame::NoFrame);
  area_->setAutoFillBackground(true);
  buttonPanel_->setAutoFillBackground(true);
  auto* buttons = new QHBoxLayout(buttonPanel_);
  buttons->addStretch();
  buttons->addWidget(btnExecute_);
  buttons->addWidget(btnClose_);
  buttons->addWidget(btnClear_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(scroll_, 1);
  layout->addWidget(buttonPanel_);
  // Without auto-default, Enter in a condition control does not click a button; keyPressEvent
  // decides what Enter does.
  for (QPushButton* button : {btnExecute_, btnClose_, btnClear_}) button->setAutoDefault(false);
  connect(btnExecute_, &QPushButton::clicked, this, &TReportConditionDialog::BtnExecuteClick);
  connect(btnClose_, &QPushButton::clicked, this, &TReportConditionDialog::CloseForm);
  connect(btnClear_, &QPushButton::clicked, this, [this] {
    if (onClear) onClear();
  });
}

TReportConditionDialog::~TReportConditionDialog() = default;

void TReportConditionDialog::SetControlAreaSize(int width, int height) {
  area_->setMinimumSize(width, height);
  area_->resize(width, height);
}

void TReportConditionDialog::SetBackground(const QColor& color) {
  for (QWidget* panel : {area_, buttonPanel_}) {
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, color);
    panel->setPalette(palette);
  }
}

bool TReportConditionDialog::ShowDialog(bool modal) {
  modal_ = modal;
  // Reset so that the next close of this showing calls onClose again.
  closed_ = false;
  if (modal) {
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    return exec() == QDialog::Accepted;
  }
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setModal(false);
  show();
  raise();
  activateWindow();
  return false;
}

void TReportConditionDialog::SetRunning(bool running) {
  btnExecute_->setEnabled(!running);
}

void TReportConditionDialog::BtnExecuteClick() {
  // This also guards the Ctrl+Enter route, which reaches here even while SetRunning has disabled
  // the button.
  if (!btnExecute_->isEnabled()) return;
  bool allow = true;
  if (onCheck) onCheck(allow);
  if (!allow) return;
  // A modal run only accepts; RunModal composes the script after exec returns, so onExecute is not
  // called.
  if (modal_) {
    accept();
    return;
  }
  if (onExecute) onExecute();
}

void TReportConditionDialog::CloseForm() {
  // A modal run ends with reject, so exec returns and ShowDialog yields false.
  if (modal_ && isModal()) {
    reject();
    return;
  }
  close();
}

void TReportConditionDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Ctrl+Enter executes from anywhere in the dialog; Escape goes through CloseForm, so onClose
  // still runs.
  if (enter && (event->modifiers() & Qt::ControlModifier)) {
    BtnExecuteClick();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    CloseForm();
    return;
  }
  // Enter moves between conditions (the runner handles it on the controls); it
  // must not end the dialog here.
  if (enter) return;
  QDialog::keyPressEvent(event);
}

void TReportConditionDialog::closeEvent(QCloseEvent* event) {
  // Both closeEvent and done call NotifyClosed, because one form ends through done and the other
  // through a close; closed_ keeps onClose to a single call.
  NotifyClosed();
  QDialog::closeEvent(event);
}

void TReportConditionDialog::done(int result) {
  NotifyClosed();
  QDialog::done(result);
}

void TReportConditionDialog::NotifyClosed() {
  if (closed_) return;
  closed_ = true;
  if (onClose) onClose();
}

}  // namespace scr
