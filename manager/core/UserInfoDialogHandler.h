#pragma once
// The logic of the account dialog: the fields and the ticked instances shown for an
// account, and the checks of "确定(&O)". Passwords are stored hashed, so an edit
// starts with both password fields empty; both left empty keep the stored password.
#include <QList>
#include <QString>
#include <QStringList>

#include "manager/core/MgrView.h"
#include "serverconf/UserInfo.h"

namespace scr {

class TInstanceCollection;
class TUserInfoCollection;

struct UserFields {
  QString userName, password, passwordConfirm, description;
  QStringList instances;  // every instance of the collection, in order
  QList<bool> ticked;     // one per entry of instances
};

class TUserInfoDialogHandler {
 public:
  struct Check {
    bool ok = false;
    QString message;
  };

  TUserInfoDialogHandler(TUserInfo& user, DialogMode mode, const TUserInfoCollection& users,
                         const TInstanceCollection& instances);

  UserFields Open() const;
  // The checks in order; when all pass the fields are read back into the account (a
  // typed password in plain text, hashed when the account is saved).
  Check Confirm(const UserFields& fields);

 private:
  TUserInfo& user_;
  DialogMode mode_;
  const TUserInfoCollection& users_;
  const TInstanceCollection& instances_;
};

}  // namespace scr
