/*
 * Works on one referenced account. Open builds the dialog fields from the account and the instance
 * collection. Confirm runs the checks in order and, only when all of them pass, writes the fields
 * back into that same account. The user collection is read only for the duplicate-name check.
 */
#include "manager/core/UserInfoDialogHandler.h"

#include "manager/core/FieldCheck.h"
#include "serverconf/InstanceCollection.h"
#include "serverconf/PasswordHash.h"
#include "serverconf/UserInfoCollection.h"

namespace scr {

TUserInfoDialogHandler::TUserInfoDialogHandler(TUserInfo& user, DialogMode mode,
                                               const TUserInfoCollection& users,
                                               const TInstanceCollection& instances)
    : user_(user), mode_(mode), users_(users), instances_(instances) {}

UserFields TUserInfoDialogHandler::Open() const {
  UserFields f;
  f.userName = QString::fromStdString(user_.userName);
  f.description = QString::fromStdString(user_.description);
  // A new account may come back with what was typed after a failed save.
  if (mode_ == DialogMode::kNew && !IsPasswordHash(user_.password)) {
    f.password = QString::fromStdString(user_.password);
  }
  for (int i = 0; i < instances_.Count(); ++i) {
    const std::string& name = instances_.At(i)->name;
    f.instances << QString::fromStdString(name);
    // ticked lines up with instances index by index: one entry for each instance of the
    // collection.
    f.ticked << user_.MayOpen(name);
  }
  return f;
}

TUserInfoDialogHandler::Check TUserInfoDialogHandler::Confirm(const UserFields& f) {
  auto fail = [](QString message) { return Check{false, std::move(message)}; };
  if (f.userName.trimmed().isEmpty()) return fail(QStringLiteral("用户名不能为空!"));
  if (auto bad = TFieldCheck::FileStem(QStringLiteral("用户名"), f.userName)) return fail(*bad);
  // Keeping the stored password applies only to edits with both boxes empty. A new account always
  // needs a password. For example, an edit with password "abc" and an empty confirmation fails the
  // match check.
  const bool keepPassword =
      mode_ == DialogMode::kEdit && f.password.isEmpty() && f.passwordConfirm.isEmpty();
  if (!keepPassword) {
    if (f.password.isEmpty()) return fail(QStringLiteral("密码信息不能为空！"));
    if (f.password != f.password.trimmed())
      return fail(QStringLiteral("密码的开头和结尾不能是空格！"));
    if (f.password != f.passwordConfirm)
      return fail(QStringLiteral("两次输入的密码应该保持一致！"));
  }
  if (auto bad = TFieldCheck::Attribute(QStringLiteral("备注"), f.description)) return fail(*bad);
  // Duplicates are looked for only in new mode, since an edit never changes userName.
  if (mode_ == DialogMode::kNew && users_.Find(f.userName.toStdString()))
    return fail(QStringLiteral("该用户名已经存在，请重新输入一个用户名!"));

  if (mode_ == DialogMode::kNew) user_.userName = f.userName.toStdString();
  if (!keepPassword) user_.password = f.password.toStdString();
  user_.description = f.description.toStdString();
  // The list is rebuilt from the ticks; entries beyond the shorter of the two lists are ignored.
  user_.instances.clear();
  for (int i = 0; i < f.instances.size() && i < f.ticked.size(); ++i) {
    if (f.ticked[i]) user_.instances.push_back(f.instances[i].toStdString());
  }
  return Check{true, {}};
}

}  // namespace scr
