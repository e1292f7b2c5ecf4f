/*
 * Tests the helpers that replace and read a whole file. A replace made through a symbolic link
 * writes the link's target, keeps that target's mode and leaves the link in place. A new file gets
 * the mode that is passed in. No temporary file is left behind. When run as root, a file keeps its
 * owner, and a new file takes the owner of its folder. A failed replace or read returns false and
 * fills in a reason text.
 */
#include "platform/FileContent.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tests/platform/TempDir.h"

namespace scr {
namespace {

// Keeps only the permission, setuid, setgid and sticky bits. The stat result is not checked, so
// for a missing file the zero-initialised st gives 0.
mode_t ModeOf(const std::filesystem::path& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(FileContent, ReplaceKeepsModeAndLinkAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  const auto target = dir / "data.xml";
  test::WriteBytes(target, "old");
  ::chmod(target.c_str(), 0640);
  std::filesystem::create_symlink(target, dir / "link.xml");

  // The write goes through link.xml: the link must stay a link, and data.xml must get the bytes
  // with the CR LF unchanged.
  ASSERT_TRUE(ReplaceFileContent(dir / "link.xml", "new\r\n"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.xml"));
  EXPECT_EQ(test::ReadBytes(target), "new\r\n");
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_EQ(*ReadFileContent(dir / "link.xml"), "new\r\n");

  // A null reason pointer is passed here; 0600 is the mode used for secret.ini, which does not
  // exist yet.
  ASSERT_TRUE(ReplaceFileContent(dir / "secret.ini", "x", nullptr, 0600));
  EXPECT_EQ(ModeOf(dir / "secret.ini"), 0600u);
  // The three entries are data.xml, link.xml and secret.ini, so a temporary file left by either
  // replace would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            3);
}

// A program run by root must leave the service user's files to that user.
TEST(FileContent, WrittenByRootAFileKeepsItsOwnerAndANewOneTakesItsFolders) {
  // Changing a file's owner to another user needs root, so other runs skip the test.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t kOther = 65534;
  struct Case {
    const char* what;
    bool folderOther;  // the folder belongs to the other user
    bool fileOther;    // an existing file belongs to the other user
    uid_t owner;       // owner after the write
  } cases[] = {
      {"existing file of the other user", false, true, kOther},
      {"new file in the other user's folder", true, false, kOther},
      {"new file in root's folder", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const auto folder = dir / "users";
    std::filesystem::create_directory(folder);
    if (c.folderOther) {
      ASSERT_EQ(::chown(folder.c_str(), kOther, kOther), 0);
    }
    const auto target = folder / "alice.xml";
    if (c.fileOther) {
      test::WriteBytes(target, "old");
      ASSERT_EQ(::chown(target.c_str(), kOther, kOther), 0);
    }
    // Every case passes 0600; only the expected owner varies between the cases.
    ASSERT_TRUE(ReplaceFileContent(target, "new", nullptr, 0600));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The group id is compared with the same number as the user id, because each chown above set
    // both to kOther.
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_gid, c.owner);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
}

TEST(FileContent, FailuresGiveTheReason) {
  test::TempDir dir;
  std::string reason;
  EXPECT_FALSE(ReplaceFileContent(dir / "no" / "such.xml", "x", &reason));
  EXPECT_FALSE(reason.empty());
  // The missing "no" folder must leave errno at ENOENT for a caller that reports it.
  EXPECT_EQ(errno, ENOENT);
  reason.clear();
  EXPECT_FALSE(ReadFileContent(dir / "missing.xml", &reason));
  EXPECT_FALSE(reason.empty());
  // A folder where a file is expected fails the read; it throws nothing.
  reason.clear();
  std::filesystem::create_directory(dir / "folder.xml");
  // The failure must come back as false with a reason, and not as an exception from
  // std::filesystem.
  EXPECT_FALSE(ReadFileContent(dir / "folder.xml", &reason));
  EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace scr
