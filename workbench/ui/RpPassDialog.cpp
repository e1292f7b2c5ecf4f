/*
 * Asks for the original report password, a new one and its repetition, and leaves the decision to
 * the caller. Pressing 确定(&O) hands all three texts to the check function. A non-empty answer goes
 * to the refuse function and the dialog stays open; an empty one accepts the dialog, and
 * NewPassword then returns the repetition box's text.
 */
#include "workbench/ui/RpPassDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

namespace scr {
namespace {
// Each box gets the given object name and masks what is typed.
QLineEdit* PasswordBox(const char* name, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setEchoMode(QLineEdit::Password);
  return box;
}
}  // namespace

TrpPassDialog::TrpPassDialog(Check check, Refuse refuse, QWidget* parent)
    : QDialog(parent),
      check_(std::move(check)),
      refuse_(std::move(refuse)),
      edtOriginal_(PasswordBox("edtOriginal", this)),
      edtNew_(PasswordBox("edtNew", this)),
      edtRepeat_(PasswordBox("edtRepeat", this)) {
  setWindowTitle(QStringLiteral("报表密码设置对话框"));
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("原始密码"), edtOriginal_);
  form->addRow(QStringLiteral("新密码"), edtNew_);
  form->addRow(QStringLiteral("重复密码"), edtRepeat_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btnOk"));
  buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &TrpPassDialog::BtnOkClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  setMinimumWidth(300);
}

QString TrpPassDialog::NewPassword() const {
  return edtRepeat_->text();
}

void TrpPassDialog::BtnOkClick() {
  // All three texts reach the check as typed; the dialog compares nothing itself.
  const QString refusal = check_(edtOriginal_->text(), edtNew_->text(), edtRepeat_->text());
  if (!refusal.isEmpty()) {
    refuse_(refusal);
    return;
  }
  accept();
}

}  // namespace scr
