/*
 * Works out where the workbench reads and writes each file: the install root, or a copy under the
 * per-user folder. UserCounterpart maps an install path to its place under the user folder.
 * ReadPath prefers that copy once it exists. WritePath chooses where a write goes, and the first
 * time it picks the per-user place it seeds that copy from the install file.
 */
#include "workbench/core/WorkbenchFolders.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/Registry.h"

namespace scr {
namespace fs = std::filesystem;

namespace {

// Creates the folder when it is missing. It counts as writable only when the process may both
// write into it and enter it (W_OK|X_OK), so an existing read-only folder fails.
bool FolderWritable(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec) && !fs::create_directories(folder, ec)) return false;
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

TWorkbenchFolders::TWorkbenchFolders(fs::path home, fs::path userFolder)
    : home_(std::move(home)), userFolder_(std::move(userFolder)) {}

TWorkbenchFolders& TWorkbenchFolders::Instance() {
  // Home is the parent of the executable's folder, so a program in /opt/qb/bin gives /opt/qb;
  // SetHome may replace it later.
  static TWorkbenchFolders folders(ExecutableFolder().parent_path(), DefaultUserFolder());
  return folders;
}

fs::path TWorkbenchFolders::DefaultUserFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An empty XDG_CONFIG_HOME counts as unset, and without HOME the folder falls back to
  // /tmp/.config/scrivane.
  if (xdg && *xdg) return fs::path(xdg) / "scrivane";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".config" / "scrivane";
}

fs::path TWorkbenchFolders::Folder(std::string_view name) const {
  return home_ / name;
}

fs::path TWorkbenchFolders::UserCounterpart(const fs::path& installFile) const {
  const fs::path file = installFile.lexically_normal();
  const fs::path relative = file.lexically_relative(home_.lexically_normal());
  // With home /opt/qb, /opt/qb/conf/x.ini gives conf/x.ini, so userFolder/conf/x.ini. A file
  // outside home gives a path starting with "..", so only its folder and file name are kept:
  // /srv/svc/conf/vardef.ini becomes userFolder/conf/vardef.ini.
  if (!relative.empty() && *relative.begin() != "..") return userFolder_ / relative;
  return userFolder_ / file.parent_path().filename() / file.filename();
}

fs::path TWorkbenchFolders::ReadPath(const fs::path& installFile) const {
  std::error_code ec;
  const fs::path user = UserCounterpart(installFile);
  return fs::exists(user, ec) ? user : installFile;
}

fs::path TWorkbenchFolders::WritePath(const fs::path& installFile) const {
  std::error_code ec;
  const fs::path user = UserCounterpart(installFile);
  // Once a per-user copy exists it is the one read, so it stays the one written.
  if (!fs::exists(user, ec) && FolderWritable(installFile.parent_path())) return installFile;
  fs::create_directories(user.parent_path(), ec);
  // The copy is made only once and later writes reuse it; errors stay in ec, so a failed copy
  // still returns the user path.
  if (!fs::exists(user, ec) && fs::exists(installFile, ec)) fs::copy_file(installFile, user, ec);
  return user;
}

}  // namespace scr
