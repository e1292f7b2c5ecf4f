#include "platform/FileContent.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/platform/TempDir.h"

namespace scr {
namespace {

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

  ASSERT_TRUE(ReplaceFileContent(dir / "link.xml", "new\r\n"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.xml"));
  EXPECT_EQ(test::ReadBytes(target), "new\r\n");
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_EQ(*ReadFileContent(dir / "link.xml"), "new\r\n");

  ASSERT_TRUE(ReplaceFileContent(dir / "secret.ini", "x", nullptr, 0600));
  EXPECT_EQ(ModeOf(dir / "secret.ini"), 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            3);
}

TEST(FileContent, FailuresGiveTheReason) {
  test::TempDir dir;
  std::string reason;
  EXPECT_FALSE(ReplaceFileContent(dir / "no" / "such.xml", "x", &reason));
  EXPECT_FALSE(reason.empty());
  reason.clear();
  EXPECT_FALSE(ReadFileContent(dir / "missing.xml", &reason));
  EXPECT_FALSE(reason.empty());
}

}  // namespace
}  // namespace scr
