#pragma once
// The accounts of the process and the logon check of the service.
#include <filesystem>
#include <mutex>
#include <string_view>

#include "serverconf/UserInfoCollection.h"

namespace scr {

class TUserInfoHandler {
 public:
  TUserInfoHandler() = default;
  // The process-wide handler, created on first use.
  static TUserInfoHandler& Global();

  // Loads the accounts of the users folder (see TUserInfoCollection::Load).
  bool Load(const std::filesystem::path& usersFolder);
  TUserInfoCollection& Users() { return users_; }
  const std::filesystem::path& Folder() const { return users_.Folder(); }

  // Whether the user may open the instance: the account exists (name without
  // regard to case), the password with blanks removed at both ends matches the
  // stored one exactly, and the instance is in the account's list (without regard
  // to case). Never throws; every failure is a refusal. The lookup is serialised;
  // the password hash is checked outside the lock so that logons run in parallel.
  bool CheckLogon(std::string_view userName, std::string_view password,
                  std::string_view instance) const;

 private:
  mutable std::mutex mutex_;
  TUserInfoCollection users_;
};

}  // namespace scr
