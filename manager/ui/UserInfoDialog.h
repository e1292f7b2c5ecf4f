#pragma once
// The account dialog "用户信息对话框": name, password twice, remark and the instances
// the account may open. A fresh dialog per opening; the logic is
// TUserInfoDialogHandler's.
#include <QDialog>

#include "manager/core/UserInfoDialogHandler.h"

class QLineEdit;
class QListWidget;

namespace scr {

class TUserInfoDialog : public QDialog {
  Q_OBJECT
 public:
  TUserInfoDialog(TUserInfo& user, DialogMode mode, const TUserInfoCollection& users,
                  const TInstanceCollection& instances, QWidget* parent = nullptr);

  UserFields Fields() const;
  void SetFields(const UserFields& fields);
  void OkClick();

 private:
  TUserInfoDialogHandler handler_;
  QLineEdit* txtUserName_ = nullptr;
  QLineEdit* txtPwd_ = nullptr;
  QLineEdit* txtPwdConfirm_ = nullptr;
  QLineEdit* txtDescription_ = nullptr;
  QListWidget* ListInstanceCheck_ = nullptr;
};

}  // namespace scr
