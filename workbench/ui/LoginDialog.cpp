/*
 * Lays out the login dialog: a target label, a form with the user name and a masked password, and
 * OK and Cancel buttons wired to accept and reject. Neither button is auto-default, so Enter in
 * the user-name box does not press a button. Only Enter in the password box accepts. Showing the
 * dialog puts the focus on the user name.
 */
#include "workbench/ui/LoginDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrmLogin::TFrmLogin(QWidget* parent) : QDialog(parent) {
  setObjectName("FrmLogin");
  setWindowTitle(QStringLiteral("请输入验证信息"));
  lblTarget = new QLabel(this);
  lblTarget->setObjectName("lblTarget");
  txtUserName = new QLineEdit(this);
  txtUserName->setObjectName("txtUserName");
  txtPassword = new QLineEdit(this);
  txtPassword->setObjectName("txtPassword");
  txtPassword->setEchoMode(QLineEdit::Password);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("用户名"), txtUserName);
  form->addRow(QStringLiteral("密码"), txtPassword);
  auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
  ok->setObjectName("btnOk");
  auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
  cancel->setObjectName("btnCancel");
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(txtPassword, &QLineEdit::returnPressed, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblTarget);
  layout->addLayout(form);
  layout->addLayout(buttons);
}

void TFrmLogin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The focus is set after the base showEvent, so each showing starts in the user-name box.
  txtUserName->setFocus();
}

void TFrmLogin::SetTarget(const QString& server, const QString& instance) {
  // Replaces the whole label text on each call.
  lblTarget->setText(QStringLiteral("服务器: ") + server + QStringLiteral("    实例: ") + instance);
}
