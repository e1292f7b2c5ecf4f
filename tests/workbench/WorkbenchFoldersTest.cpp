/*
 * Tests how install-root files map to per-user copies and how read and write paths are chosen
 * between them. The install copy is used while it can be written and no per-user copy exists. When
 * its folder cannot be made or written, the per-user mirror is used, and that folder is created as
 * needed. Once a per-user copy exists, both reading and writing go to it.
 */
#include "workbench/core/WorkbenchFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/platform/TempDir.h"

namespace scr {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

class WorkbenchFoldersTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path home = dir / "opt";
  fs::path user = dir / "user";
  TWorkbenchFolders folders{home, user};
};

TEST_F(WorkbenchFoldersTest, PerUserPlaceMirrorsTheInstallRoot) {
  // A path below the install root keeps its whole relative path under the user root.
  EXPECT_EQ(folders.UserCounterpart(home / "conf" / "vardef.ini"), user / "conf" / "vardef.ini");
  EXPECT_EQ(folders.UserCounterpart(home / "lang" / "lang_gb" / "default.ini"),
            user / "lang" / "lang_gb" / "default.ini");
  // A file outside the root (the service's conf/ folder) keeps its folder's name.
  EXPECT_EQ(folders.UserCounterpart(dir / "srv" / "bin" / ".." / "conf" / "vardef.ini"),
            user / "conf" / "vardef.ini");
}

TEST_F(WorkbenchFoldersTest, WritableInstallFolderIsWrittenAndMadeWhenMissing) {
  const fs::path file = home / "bookmarks" / "bookmarks.ini";
  // A writable location is used as is, and its missing folder is created by WritePath.
  EXPECT_EQ(folders.WritePath(file), file);
  EXPECT_TRUE(fs::is_directory(home / "bookmarks"));
  EXPECT_EQ(folders.ReadPath(file), file);
}

TEST_F(WorkbenchFoldersTest, FolderThatCannotBeMadeFallsBackToThePerUserOne) {
  // The install root is a file, so conf/ below it cannot be created. The user mirror's folder is
  // made instead.
  WriteBytes(home, "a file where the install root should be");
  const fs::path file = home / "conf" / "vardef.ini";
  EXPECT_EQ(folders.WritePath(file), user / "conf" / "vardef.ini");
  EXPECT_TRUE(fs::is_directory(user / "conf"));
}

TEST_F(WorkbenchFoldersTest, PerUserCopyIsReadAndWrittenOnceItExists) {
  const fs::path file = home / "conf" / "vardef.ini";
  fs::create_directories(home / "conf");
  fs::create_directories(user / "conf");
  WriteBytes(file, "install");
  WriteBytes(user / "conf" / "vardef.ini", "mine");
  // The per-user copy wins over the install file for reading as well as writing.
  EXPECT_EQ(folders.ReadPath(file), user / "conf" / "vardef.ini");
  EXPECT_EQ(folders.WritePath(file), user / "conf" / "vardef.ini");
}

TEST_F(WorkbenchFoldersTest, ReadOnlyInstallFolderStartsThePerUserCopyFromItsFile) {
  // The superuser ignores folder rights, so the read-only folder below would not force the
  // fallback.
  if (::geteuid() == 0) GTEST_SKIP() << "folder rights do not bind the superuser";
  const fs::path file = home / "conf" / "vardef.ini";
  fs::create_directories(home / "conf");
  WriteBytes(file, "[header]\r\nvarsize=0\r\n");
  ::chmod((home / "conf").c_str(), 0555);
  // Rights are restored right after the call so the temporary folder can be removed, whatever the
  // checks say.
  const fs::path target = folders.WritePath(file);
  ::chmod((home / "conf").c_str(), 0755);
  EXPECT_EQ(target, user / "conf" / "vardef.ini");
  // The new per-user copy starts as a byte copy of the install file.
  EXPECT_EQ(ReadBytes(target), "[header]\r\nvarsize=0\r\n");
}

}  // namespace
}  // namespace scr
