/*
 * Builds the password prompt: a label, a line edit that masks its input, and OK and Cancel buttons
 * in a button box that accept or reject the dialog.
 */
#include "workbench/ui/PwdDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace scr {

TPwdDialog::TPwdDialog(QWidget* parent) : QDialog(parent), edtPassword_(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("报表编辑密码"));
  edtPassword_->setObjectName(QStringLiteral("edtPassword"));
  edtPassword_->setEchoMode(QLineEdit::Password);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("请输入报表密码"), this));
  layout->addWidget(edtPassword_);
  layout->addWidget(buttons);
  setMinimumWidth(280);
}

QString TPwdDialog::Password() const {
  // The text is returned as typed, not trimmed, and may be empty.
  return edtPassword_->text();
}

}  // namespace scr
