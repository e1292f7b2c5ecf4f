/*
 * Holds the process's account collection behind one mutex and checks logons against it.
 */
#include "serverconf/UserInfoHandler.h"

#include <string>

#include "common/StringUtil.h"
#include "serverconf/PasswordHash.h"

namespace scr {

TUserInfoHandler& TUserInfoHandler::Global() {
  static TUserInfoHandler handler;
  return handler;
}

bool TUserInfoHandler::Load(const std::filesystem::path& usersFolder) {
  std::lock_guard lock(mutex_);
  return users_.Load(usersFolder);
}

bool TUserInfoHandler::CheckLogon(std::string_view userName, std::string_view password,
                                  std::string_view instance) const {
  try {
    std::string stored;
    bool mayOpen = false;
    {
      std::lock_guard lock(mutex_);
      const TUserInfo* user = users_.Find(userName);
      if (user == nullptr) return false;
      // The hash and the instance verdict are copied under the lock, because a reload may free the
      // TUserInfo once the lock is released.
      stored = user->password;
      mayOpen = user->MayOpen(instance);
    }
    if (!VerifyPassword(stored, Trim(password))) return false;
    return mayOpen;
  } catch (...) {
    return false;
  }
}

}  // namespace scr
