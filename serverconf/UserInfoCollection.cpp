/*
 * Keeps the accounts as owned TUserInfo objects in the order of the list file. Load reads that
 * list and resolves each line against the folder without regard to letter case, keeping only
 * accounts whose file loads. Add and SaveList rebuild the list from the current items. Delete
 * removes an account's file and item but does not write the list. Find and At hand out raw
 * pointers that stay valid until that item is deleted or the collection is cleared or reloaded.
 */
#include "serverconf/UserInfoCollection.h"

#include <algorithm>

#include "common/Log.h"
#include "common/StringUtil.h"
#include "common/TextCodec.h"
#include "serverconf/ConfFile.h"

namespace scr {

bool TUserInfoCollection::Load(const std::filesystem::path& usersFolder) {
  namespace fs = std::filesystem;
  items_.clear();
  // Set before the list is read, so even after a failed load SaveList writes users.ini into this
  // folder.
  folder_ = usersFolder;
  const fs::path listFile = folder_ / kListFileName;
  const auto lines = conffile::ReadLines(listFile);
  if (!lines) {
    WriteLog("用户列表文件不存在: " + listFile.string());
    return false;
  }
  for (const auto& line : *lines) {
    if (conffile::IsCommentLine(line)) continue;
    const fs::path file = conffile::FindNoCase(folder_, fs::path(line));
    std::error_code ec;
    // Errors from is_regular_file count as "no such file". An account whose file fails to load is
    // simply left out.
    if (line.empty() || !fs::is_regular_file(file, ec)) continue;
    auto user = std::make_unique<TUserInfo>();
    if (user->LoadFromFile(file)) items_.push_back(std::move(user));
  }
  return true;
}

TUserInfo* TUserInfoCollection::Find(std::string_view userName) const {
  for (const auto& item : items_) {
    if (IEquals(item->userName, userName)) return item.get();
  }
  return nullptr;
}

TUserInfo* TUserInfoCollection::At(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

bool TUserInfoCollection::Add(std::unique_ptr<TUserInfo> user) {
  items_.push_back(std::move(user));
  // The item stays in the collection even when the write fails, so false only means users.ini no
  // longer matches it.
  return SaveList();
}

bool TUserInfoCollection::Delete(const TUserInfo* user) {
  // Matched by pointer identity rather than by name, so two accounts with the same name are told
  // apart.
  const auto it = std::find_if(items_.begin(), items_.end(),
                               [&](const auto& item) { return item.get() == user; });
  if (it == items_.end()) return false;
  if (!(*it)->file.empty()) {
    std::error_code ec;
    // Errors are ignored through ec; the item is erased whether or not its file went away.
    std::filesystem::remove((*it)->file, ec);
  }
  // Erasing frees the TUserInfo, so the caller's pointer dangles once this returns true.
  items_.erase(it);
  return true;
}

bool TUserInfoCollection::SaveList() const {
  std::vector<std::string> lines;
  lines.reserve(items_.size());
  for (const auto& item : items_) {
    // The account's own file: it differs from <username>.xml only in letter case
    // (or not at all) for files this system wrote.
    const auto name =
        item->file.empty() ? std::filesystem::path(item->userName + ".xml") : item->file.filename();
    // Example: an added account "Ann" with no file is written as Ann.xml, while a loaded one keeps
    // its own file name and letter case.
    lines.push_back(conffile::StoredFromPath(name));
  }
  return conffile::WriteFile(folder_ / kListFileName, conffile::JoinLines(lines),
                             /*secret=*/false);
}

}  // namespace scr
