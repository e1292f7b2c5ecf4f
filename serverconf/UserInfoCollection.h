#pragma once
// The user accounts of the service, in load order, looked up by name without regard
// to letter case. The list file users.ini in the users folder names one account
// file per line (lines holding "#" are comments).
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "serverconf/UserInfo.h"

namespace scr {

class TUserInfoCollection {
 public:
  static constexpr const char* kListFileName = "users.ini";

  // Clears the collection and loads the accounts listed in folder/users.ini. A
  // missing list file is logged and leaves the collection empty (false); listed
  // files that do not exist are skipped.
  bool Load(const std::filesystem::path& usersFolder);

  const std::filesystem::path& Folder() const { return folder_; }
  void SetFolder(const std::filesystem::path& folder) { folder_ = folder; }

  // First account whose name matches without regard to case; null when none.
  TUserInfo* Find(std::string_view userName) const;
  int Count() const { return static_cast<int>(items_.size()); }
  TUserInfo* At(int index) const;  // null when out of range

  // Appends the account and rewrites users.ini (false when that fails).
  bool Add(std::unique_ptr<TUserInfo> user);
  // Removes the account, deletes its file when it exists and frees it; the caller
  // rewrites users.ini. False when it is not in the collection.
  bool Delete(const TUserInfo* user);
  // Rewrites users.ini: one "<username>.xml" per account in collection order.
  bool SaveList() const;
  void Clear() { items_.clear(); }

 private:
  std::filesystem::path folder_;
  std::vector<std::unique_ptr<TUserInfo>> items_;
};

}  // namespace scr
