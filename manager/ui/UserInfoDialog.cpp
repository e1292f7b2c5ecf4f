/*
 * Presents one account for creation or editing through a TUserInfoDialogHandler built from the
 * account, the mode and both collections. The handler's Open supplies the starting fields,
 * including the instance names and their ticks. OK passes the current fields to Confirm and closes
 * only when it reports ok, showing its message otherwise. In edit mode the name is read-only and
 * the password boxes invite being left empty.
 */
#include "manager/ui/UserInfoDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "manager/ui/Prompter.h"

namespace scr {

TUserInfoDialog::TUserInfoDialog(TUserInfo& user, DialogMode mode, const TUserInfoCollection& users,
                                 const TInstanceCollection& instances, QWidget* parent)
    : QDialog(parent), handler_(user, mode, users, instances) {
  setWindowTitle(QStringLiteral("用户信息对话框"));
  auto* form = new QFormLayout;
  txtUserName_ = new QLineEdit;
  txtUserName_->setObjectName(QStringLiteral("txtUserName"));
  txtUserName_->setReadOnly(mode == DialogMode::kEdit);
  form->addRow(QStringLiteral("用户名"), txtUserName_);
  txtPwd_ = new QLineEdit;
  txtPwd_->setObjectName(QStringLiteral("txtPwd"));
  txtPwd_->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("密码"), txtPwd_);
  txtPwdConfirm_ = new QLineEdit;
  txtPwdConfirm_->setObjectName(QStringLiteral("txtPwdConfirm"));
  txtPwdConfirm_->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("重复密码"), txtPwdConfirm_);
  if (mode == DialogMode::kEdit) {
    txtPwd_->setPlaceholderText(QStringLiteral("不修改密码时留空"));
    txtPwdConfirm_->setPlaceholderText(QStringLiteral("不修改密码时留空"));
  }
  txtDescription_ = new QLineEdit;
  txtDescription_->setObjectName(QStringLiteral("txtDescription"));
  form->addRow(QStringLiteral("备注"), txtDescription_);
  // Left empty here; SetFields fills it, clearing it first, so each refill rebuilds the whole
  // list.
  ListInstanceCheck_ = new QListWidget;
  ListInstanceCheck_->setObjectName(QStringLiteral("ListInstanceCheck"));

  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btnOk"));
  // OK is the default button, so Enter in a line edit tries to confirm.
  ok->setDefault(true);
  buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
  connect(ok, &QPushButton::clicked, this, &TUserInfoDialog::OkClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(new QLabel(QStringLiteral("可访问的数据库实例")));
  layout->addWidget(ListInstanceCheck_);
  layout->addWidget(buttons);
  // Called last so every widget that SetFields touches already exists.
  SetFields(handler_.Open());
}

void TUserInfoDialog::SetFields(const UserFields& f) {
  txtUserName_->setText(f.userName);
  txtPwd_->setText(f.password);
  txtPwdConfirm_->setText(f.passwordConfirm);
  txtDescription_->setText(f.description);
  ListInstanceCheck_->clear();
  // Ticks pair with names by index, and a missing tick counts as unticked: three names with two
  // ticks leave the third unchecked.
  for (int i = 0; i < f.instances.size(); ++i) {
    auto* item = new QListWidgetItem(f.instances[i], ListInstanceCheck_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(i < f.ticked.size() && f.ticked[i] ? Qt::Checked : Qt::Unchecked);
  }
}

UserFields TUserInfoDialog::Fields() const {
  UserFields f;
  f.userName = txtUserName_->text();
  f.password = txtPwd_->text();
  f.passwordConfirm = txtPwdConfirm_->text();
  f.description = txtDescription_->text();
  // Names and ticks come back as parallel lists of equal length, in list order.
  for (int i = 0; i < ListInstanceCheck_->count(); ++i) {
    f.instances << ListInstanceCheck_->item(i)->text();
    f.ticked << (ListInstanceCheck_->item(i)->checkState() == Qt::Checked);
  }
  return f;
}

void TUserInfoDialog::OkClick() {
  const auto check = handler_.Confirm(Fields());
  if (!check.ok) {
    TPrompter::Warn(this, check.message);
    return;
  }
  accept();
}

}  // namespace scr
