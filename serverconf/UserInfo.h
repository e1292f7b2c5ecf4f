#pragma once
// One user account of the service. Account file <username>.xml in the users folder
// (GB18030, CR LF, two lines, values not escaped):
//   <user username="..." password="..." description="..." instances="a;b" >
//   </user>
// The password attribute holds a salted hash (PasswordHash.h); a legacy plain value
// still logs on and is replaced by its hash when the account is next saved.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace scr {

class TUserInfo {
 public:
  std::string userName;                // username: the logon name and the stem of the file name
  std::string password;                // password: hash, or a plain value not yet saved
  std::string description;             // description
  std::filesystem::path file;          // full path of the account file (not stored)
  std::vector<std::string> instances;  // instances the user may open

  bool LoadFromFile(const std::filesystem::path& path);
  void FromText(std::string_view text);
  // The two lines of the file (UTF-8).
  std::string ToText() const;
  // Hashes a plain password, then writes the file (owner-only access) to file, or
  // to usersFolder/<username>.xml when file is empty. False when writing failed or
  // the user name cannot be a file name of the folder ("/", "..").
  bool Save(const std::filesystem::path& usersFolder = {});

  // Given password (already trimmed by the caller) against the stored one.
  bool CheckPassword(std::string_view given) const;
  // Whether the instance is in the list, letter case ignored.
  bool MayOpen(std::string_view instance) const;

  // "a;b;c" to {"a","b","c"}: an empty piece between two separators is kept, a
  // trailing separator adds nothing, an empty text gives an empty list.
  static std::vector<std::string> SplitInstances(std::string_view text);
};

}  // namespace scr
