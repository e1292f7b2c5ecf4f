#pragma once
// Where the workbench finds and writes its files. The folders conf/, bookmarks/,
// scripts/ and lang/ sit in the install root beside the program's folder (bin/..),
// or in the root given with --home. When a folder of the install root cannot be
// written, files go to the per-user folder ($XDG_CONFIG_HOME/scrivane/, else
// ~/.config/scrivane/) under the same relative path, and a file present there is
// read in preference to the install root's.
#include <filesystem>
#include <string_view>

namespace scr {

class TWorkbenchFolders {
 public:
  TWorkbenchFolders(std::filesystem::path home, std::filesystem::path userFolder);

  // The program's folders: set once at start-up (--home), read afterwards.
  static TWorkbenchFolders& Instance();
  // $XDG_CONFIG_HOME/scrivane, else $HOME/.config/scrivane.
  static std::filesystem::path DefaultUserFolder();

  const std::filesystem::path& Home() const { return home_; }
  void SetHome(std::filesystem::path home) { home_ = std::move(home); }
  const std::filesystem::path& UserFolder() const { return userFolder_; }

  // A folder of the install root, such as "conf" or "bookmarks".
  std::filesystem::path Folder(std::string_view name) const;
  // The per-user place of an install file: the same path relative to the
  // install root, or, for a file outside it, its folder's name and its own.
  std::filesystem::path UserCounterpart(const std::filesystem::path& installFile) const;
  // The file to read: the per-user copy when there is one, else the install file.
  std::filesystem::path ReadPath(const std::filesystem::path& installFile) const;
  // The file to write: the install file when its folder can be written (it is
  // created when missing), else the per-user copy, whose folder is created and
  // which starts as a copy of the install file so nothing else in it is lost.
  std::filesystem::path WritePath(const std::filesystem::path& installFile) const;

 private:
  std::filesystem::path home_;
  std::filesystem::path userFolder_;
};

}  // namespace scr
