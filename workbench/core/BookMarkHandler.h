#pragma once
// All bookmarks and bookmark groups of the workbench, read at start-up from the
// bookmark folder and written back after every change:
//   bookmarks.ini  section [common]: bookmark.<n>.name, .file, .group, .rpt for
//                  n = 0, 1, … in list order (reading stops at the first n whose
//                  name is missing or empty)
//   groups.conf    "<groups>", one line <bookgroup id="…" name="…" parent="…"></bookgroup>
//                  per group, "</groups>"
//   one script file and one settings file per bookmark
// All GB18030 with CR LF lines. Names need not be unique: every operation takes
// the bookmark it acts on, not a name.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "workbench/core/BookGroup.h"
#include "workbench/core/BookMark.h"
#include "workbench/core/WorkbenchFolders.h"

namespace scr {

using TBookMarkPtr = std::shared_ptr<TBookMark>;

// A node of the group tree: the group, then its sub-groups; or, in the menu, a
// bookmark.
struct TBookTreeNode {
  const TBookGroup* group = nullptr;
  TBookMarkPtr bookmark;
  std::vector<TBookTreeNode> children;
};

class TBookMarkHandler {
 public:
  // folder: the install root's bookmarks/ (files there are read, or their
  // per-user copies, and written by the folders' rule).
  TBookMarkHandler(std::filesystem::path folder, const TWorkbenchFolders& folders);

  // Reads groups.conf, then bookmarks.ini with every bookmark's files; missing
  // files are skipped.
  void Load();

  const std::vector<TBookMarkPtr>& Bookmarks() const { return bookmarks_; }
  const std::vector<TBookGroup>& Groups() const { return groups_; }
  const TBookGroup* FindGroup(std::string_view id) const;
  // The first bookmark of that name (names compare without letter case).
  TBookMarkPtr FindBookmark(std::string_view name) const;

  // Groups without parent in list order, each with its sub-groups below it.
  // A group whose parent does not exist is left out; each group appears once.
  std::vector<TBookTreeNode> GroupTree() const;
  // The 书签 menu: per top-level group a submenu holding its bookmarks, then its
  // sub-groups; then the bookmarks without group. Empty groups stay.
  std::vector<TBookTreeNode> MenuTree() const;

  // The default file names of a bookmark made at `now`: "YYYYMMDDHHMMSS" +
  // ".script" and + ".rpt", moved on by seconds while a bookmark or a file has them.
  std::string NewFileStamp(
      std::chrono::system_clock::time_point now = std::chrono::system_clock::now()) const;
  // A group id for `now`, moved on by seconds while a group has it.
  std::string NewGroupId(
      std::chrono::system_clock::time_point now = std::chrono::system_clock::now()) const;

  // Writes the script and the empty settings, appends the bookmark and saves.
  // False when a file could not be written; errors() names each one.
  bool AddBookmark(TBookMarkPtr bookmark);
  bool DeleteBookmark(const TBookMarkPtr& bookmark);
  bool UpdateScript(const TBookMarkPtr& bookmark, std::string script);
  // Appends the group and rewrites groups.conf.
  bool AddGroup(TBookGroup group);
  // Rewrites bookmarks.ini and every script file.
  bool SaveBookmarks();
  // Writes a bookmark's settings to its settings file.
  bool SaveSettings(const TBookMark& bookmark);

  // Why the last write failed: one line per file, each naming it.
  const std::vector<std::string>& Errors() const { return errors_; }

  std::filesystem::path InstallPath(const std::string& fileName) const {
    return folder_ / fileName;
  }

 private:
  void LoadGroups();
  void LoadBookmarks();
  bool SaveGroups();
  bool WriteText(const std::string& fileName, std::string_view utf8);
  void Fail(const std::filesystem::path& file, const std::string& reason);

  std::filesystem::path folder_;
  const TWorkbenchFolders& folders_;
  std::vector<TBookMarkPtr> bookmarks_;
  std::vector<TBookGroup> groups_;
  std::vector<std::string> errors_;
};

}  // namespace scr
