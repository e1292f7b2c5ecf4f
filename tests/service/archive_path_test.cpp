// Request paths kept inside their folder, month folders, and the CRC-32 of files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/FileCrc32.h"
#include "service/DocPathHandler.h"
#include "service/PathGuard.h"

namespace scr {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary base holding root with an empty sub folder, and a sibling
// outside that links from below root can point at.
class ArchivePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/scr-archpath-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    base_ = pattern;
    root_ = base_ / "root";
    fs::create_directories(root_ / "sub");
    fs::create_directories(base_ / "outside");
  }
  void TearDown() override {
    std::error_code ec;
    // The month-folder test leaves locked without write permission; restoring the owner's rights
    // first lets remove_all delete it.
    fs::permissions(base_ / "locked", fs::perms::owner_all, ec);
    fs::remove_all(base_, ec);
  }
  fs::path base_;
  fs::path root_;
};

TEST_F(ArchivePathTest, RequestPathsStayBelowTheirRoot) {
  struct Case {
    const char* text;
    const char* resolved;  // relative to the root; null when refused
  };
  // Backslashes count as separators, a leading separator and "." parts are dropped and doubled
  // separators collapse; any "..", even one that would stay inside, a UNC or drive prefix, a text
  // naming the root itself, and a newline are refused.
  const std::vector<Case> cases = {
      {"a.txt", "a.txt"},
      {"sub\\a.txt", "sub/a.txt"},
      {"sub/deeper/a.txt", "sub/deeper/a.txt"},
      {"\\sub\\a.txt", "sub/a.txt"},  // below a client's base folder
      {"/sub/a.txt", "sub/a.txt"},
      {".\\sub\\.\\a.txt", "sub/a.txt"},
      {"sub\\\\a.txt", "sub/a.txt"},
      {"it's [x] & y.txt", "it's [x] & y.txt"},
      {"..\\secret", nullptr},
      {"sub/../../x", nullptr},
      {"sub\\..\\a.txt", nullptr},
      {"..", nullptr},
      {"\\\\server\\share\\a.txt", nullptr},
      {"//etc/passwd", nullptr},
      {"C:\\Windows\\a.txt", nullptr},
      {"c:a.txt", nullptr},
      {"", nullptr},
      {"\\", nullptr},
      {"./", nullptr},
      {"a\nb", nullptr},
  };
  // Accepted texts must resolve to root_ joined with the expected relative path; refused ones must
  // return false and fill error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fs::path out;
    std::string error;
    const bool ok = TPathGuard::Resolve(root_, c.text, out, &error);
    if (c.resolved == nullptr) {
      EXPECT_FALSE(ok) << out;
      EXPECT_FALSE(error.empty());
    } else {
      ASSERT_TRUE(ok) << error;
      EXPECT_EQ(out, root_ / c.resolved);
    }
  }
}

TEST_F(ArchivePathTest, LinksBelowTheRootAreRefused) {
  // escape is a folder link leading outside; file-link points at a file never created, so it
  // dangles.
  fs::create_symlink(base_ / "outside", root_ / "escape");
  fs::create_symlink(base_ / "outside" / "f.txt", root_ / "sub" / "file-link");
  fs::path out;
  std::string error;
  EXPECT_FALSE(TPathGuard::Resolve(root_, "escape/a.txt", out, &error));
  // The refusal message names the link as the reason.
  EXPECT_NE(error.find("link"), std::string::npos);
  EXPECT_FALSE(TPathGuard::Resolve(root_, "escape", out));
  EXPECT_FALSE(TPathGuard::Resolve(root_, "sub\\file-link", out));  // a dangling link too
  // CreateFolders refuses to pass through escape, and nothing appears in the outside folder.
  EXPECT_FALSE(TPathGuard::CreateFolders(root_, {"escape", "new"}));
  EXPECT_FALSE(fs::exists(base_ / "outside" / "new"));
  // The root itself may be a link: the administrator chose it.
  fs::create_symlink(root_, base_ / "root-link");
  EXPECT_TRUE(TPathGuard::Resolve(base_ / "root-link", "sub/a.txt", out, &error)) << error;
}

TEST_F(ArchivePathTest, NameAndFolderParts) {
  std::string name;
  // NamePart takes the part after the last separator of either kind; a last part of ".." or an
  // empty path is refused.
  EXPECT_TRUE(TPathGuard::NamePart("c\\docs\\report.pdf", name));
  EXPECT_EQ(name, "report.pdf");
  EXPECT_TRUE(TPathGuard::NamePart("/home/u/a.txt", name));
  EXPECT_EQ(name, "a.txt");
  EXPECT_FALSE(TPathGuard::NamePart("docs\\..", name));
  EXPECT_FALSE(TPathGuard::NamePart("", name));
  std::vector<std::string> parts;
  // FolderParts keeps every part but the last and drops the leading separator; a bare name gives
  // no parts.
  ASSERT_TRUE(TPathGuard::FolderParts("\\a\\b\\c.txt", parts));
  EXPECT_EQ(parts, (std::vector<std::string>{"a", "b"}));
  ASSERT_TRUE(TPathGuard::FolderParts("c.txt", parts));
  EXPECT_TRUE(parts.empty());
  ASSERT_TRUE(TPathGuard::CreateFolders(root_, {"x", "y", "z"}));
  EXPECT_TRUE(fs::is_directory(root_ / "x" / "y" / "z"));
  EXPECT_TRUE(TPathGuard::CreateFolders(root_, {"x", "y"}));  // existing ones are fine
  EXPECT_FALSE(TPathGuard::CreateFolders(root_, {"x", ".."}));
}

TEST_F(ArchivePathTest, MonthFolderIsNamedByItsFirstDay) {
  using namespace std::chrono;
  // The number is a day count for the first of the month: any day of January 2024 gives 45292, and
  // March 1 is 60 days later (31 in January, 29 in leap February). December 1899 gives -29, so day
  // 0 falls on 30 December 1899.
  EXPECT_EQ(TDocPathHandler::MonthFolderNumber(year(2024) / January / day(5)), 45292);
  EXPECT_EQ(TDocPathHandler::MonthFolderNumber(year(2024) / January / day(31)), 45292);
  EXPECT_EQ(TDocPathHandler::MonthFolderNumber(year(2024) / March / day(1)), 45352);
  EXPECT_EQ(TDocPathHandler::MonthFolderNumber(year(1899) / December / day(31)), -29);

  const std::string root = root_.string() + "/";
  const std::string folder =
      TDocPathHandler::Global().MonthFolder(root, year(2024) / January / day(5));
  // MonthFolder appends the number and a slash to root and creates that folder on disk.
  EXPECT_EQ(folder, root + "45292/");
  EXPECT_TRUE(fs::is_directory(folder));
  // A root below which nothing can be created gives the root back.
  fs::create_directories(base_ / "locked");
  // Read and execute without write, so no folder can be made inside; the check is skipped when
  // running as root, whom permission bits do not stop.
  fs::permissions(base_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  if (::geteuid() != 0) {
    const std::string locked = (base_ / "locked").string() + "/";
    EXPECT_EQ(TDocPathHandler::Global().MonthFolder(locked, year(2024) / January / day(5)), locked);
  }
}

TEST_F(ArchivePathTest, FileCrcMatchesZlibOverManyBlocks) {
  // Sizes run from empty to over 3 MiB, the last ending 5 bytes past a MiB boundary; each byte
  // depends on its position, with i >> 9 shifting the pattern every 512 bytes, so a lost or
  // repeated chunk changes the sum.
  for (const size_t size : {size_t{0}, size_t{1}, size_t{524288}, size_t{3 * 1048576 + 5}}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 9));
    const fs::path file = base_ / ("f" + std::to_string(size));
    std::ofstream(file, std::ios::binary) << bytes;
    const FileCrc crc = FileCrc32(file);
    EXPECT_FALSE(crc.error);
    EXPECT_EQ(crc.size, static_cast<int64_t>(size));
    EXPECT_EQ(crc.crc, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                                   static_cast<uInt>(size))));
  }
  // The check value of CRC-32/ISO-HDLC.
  EXPECT_EQ(Crc32Update(0, "123456789"), 0xCBF43926u);
  // Feeding the digits in two pieces gives the same value as in one, so a running value can carry
  // across reads.
  EXPECT_EQ(Crc32Update(Crc32Update(0, "12345"), "6789"), 0xCBF43926u);
  // A missing file reports error with crc and size left at 0; a folder also reports error.
  const FileCrc missing = FileCrc32(base_ / "missing");
  EXPECT_TRUE(missing.error);
  EXPECT_EQ(missing.crc, 0u);
  EXPECT_EQ(missing.size, 0);
  EXPECT_TRUE(FileCrc32(base_).error);  // a folder
}

}  // namespace
}  // namespace scr
