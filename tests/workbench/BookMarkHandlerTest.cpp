/*
 * Tests TBookMarkHandler on a bookmark folder made by hand in GB18030 with CR LF: a groups file, a
 * list in INI form, and a script and settings file for each bookmark. The tests check that loading
 * decodes these files and that saving writes them back unchanged. They also check how the group
 * and menu trees are built, that groups in a loop or without a parent are handled, that equal
 * names and stamps made in the same second stay apart, and that failed writes name their files.
 * Each test gets a fresh temporary folder.
 */
#include "workbench/core/BookMarkHandler.h"

#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "tests/platform/TempDir.h"

namespace scr {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

// Made by hand: GB18030, CR LF. 客户 (top level) holds 月报 (its child); 孤儿 names
// a parent that does not exist.
const std::string kGroups =
    "<groups>\r\n"
    "<bookgroup id=\"20240101080000\" name=\"\xBF\xCD\xBB\xA7\" parent=\"\"></bookgroup>\r\n"
    "<bookgroup id=\"20240101080001\" name=\"\xD4\xC2\xB1\xA8\" "
    "parent=\"20240101080000\"></bookgroup>\r\n"
    "<bookgroup id=\"20240101080002\" name=\"\xB9\xC2\xB6\xF9\" "
    "parent=\"19990101000000\"></bookgroup>\r\n"
    "</groups>\r\n";
// Holds three bookmarks numbered from 0. Bookmark 1 has no group. Bookmark 2's files do not exist,
// and its group is the one whose parent is missing.
const std::string kList =
    "[common]\r\n"
    "bookmark.0.name=\xB6\xA9\xB5\xA5\r\n"  // 订单
    "bookmark.0.file=20240101090000.script\r\n"
    "bookmark.0.group=20240101080001\r\n"
    "bookmark.0.rpt=20240101090000.rpt\r\n"
    "bookmark.1.name=free\r\n"
    "bookmark.1.file=20240101090001.script\r\n"
    "bookmark.1.group=\r\n"
    "bookmark.1.rpt=20240101090001.rpt\r\n"
    "bookmark.2.name=lost\r\n"
    "bookmark.2.file=missing.script\r\n"
    "bookmark.2.group=20240101080002\r\n"
    "bookmark.2.rpt=missing.rpt\r\n";
// Load returns this with LF line ends and without the final line break (see the check on
// first.script).
const std::string kScript = "select * from \xB6\xA9\xB5\xA5\r\nwhere 1 = 1\r\n";

// The members are built in the order they are declared, so handler gets folder and folders only
// after both exist; moving handler above them would give it empty paths.
class BookMarkHandlerTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  fs::path folder = dir / "bookmarks";
  // The second path is the per-user folder; the last test puts a file there so that writing to it
  // fails.
  TWorkbenchFolders folders{dir.Path(), dir / "user"};
  TBookMarkHandler handler{folder, folders};

  // The handler is built before its folder exists, so the folder is made here, before any test
  // writes into it.
  void SetUp() override { fs::create_directories(folder); }
  void WriteFixture() {
    WriteBytes(folder / "groups.conf", kGroups);
    WriteBytes(folder / "bookmarks.ini", kList);
    WriteBytes(folder / "20240101090000.script", kScript);
    TReportDefine settings;
    settings.fixcols = 2;
    settings.gridfontname = "宋体";
    // ASSERT_TRUE in this void helper only leaves the helper; the calling test goes on running.
    ASSERT_TRUE(settings.SaveToFile(folder / "20240101090000.rpt"));
  }
  // Flattens the tree depth first, writing a group as "[name]" and a bookmark as its name, with
  // two more spaces for each level.
  static std::vector<std::string> Captions(const std::vector<TBookTreeNode>& nodes) {
    std::vector<std::string> out;
    for (const auto& node : nodes) {
      out.push_back(node.group ? "[" + node.group->name + "]" : node.bookmark->name);
      for (const auto& child : Captions(node.children)) out.push_back("  " + child);
    }
    return out;
  }
};

TEST_F(BookMarkHandlerTest, FilesLoadAndAreWrittenBackByteForByte) {
  WriteFixture();
  handler.Load();
  ASSERT_EQ(handler.Bookmarks().size(), 3u);
  const auto& first = *handler.Bookmarks()[0];
  EXPECT_EQ(first.name, "订单");
  EXPECT_EQ(first.script, "select * from 订单\nwhere 1 = 1");
  EXPECT_EQ(first.settings->fixcols, 2);
  EXPECT_EQ(first.settings->gridfontname, "宋体");
  EXPECT_EQ(handler.Bookmarks()[2]->script, "");  // its script file is missing
  ASSERT_EQ(handler.Groups().size(), 3u);
  EXPECT_EQ(handler.Groups()[1].name, "月报");

  ASSERT_TRUE(handler.SaveBookmarks());
  // Adding a group rewrites groups.conf, so after this step both files have been written back.
  ASSERT_TRUE(handler.AddGroup({"20240101080003", "新组", ""}));
  EXPECT_EQ(ReadBytes(folder / "bookmarks.ini"), kList);
  EXPECT_EQ(ReadBytes(folder / "20240101090000.script"), kScript);
  const std::string groups = ReadBytes(folder / "groups.conf");
  // 11 is the length of "</groups>\r\n" (9 + 2), so everything before the closing tag must be
  // unchanged byte for byte.
  EXPECT_EQ(groups.substr(0, kGroups.size() - 11), kGroups.substr(0, kGroups.size() - 11));
  EXPECT_NE(groups.find("<bookgroup id=\"20240101080003\" name=\"\xD0\xC2\xD7\xE9\" parent=\"\">"
                        "</bookgroup>\r\n</groups>\r\n"),
            std::string::npos);
}

// 孤儿 names a parent that does not exist, so it is left out, and "lost", which belongs to it, is
// left out with it.
TEST_F(BookMarkHandlerTest, TreesLeaveOutGroupsWithoutAnExistingParent) {
  WriteFixture();
  handler.Load();
  EXPECT_EQ(Captions(handler.GroupTree()), (std::vector<std::string>{"[客户]", "  [月报]"}));
  // A group lists its bookmarks first, then its sub-groups; bookmarks without group
  // come last; "lost" belongs to the group that is left out.
  EXPECT_EQ(Captions(handler.MenuTree()),
            (std::vector<std::string>{"[客户]", "  [月报]", "    订单", "free"}));
}

// Id 2 appears twice, "again" names its own id as parent, and "self" points at itself; the
// expected tree has "again" once under "a" and no "self".
TEST_F(BookMarkHandlerTest, GroupsThatFormALoopAreVisitedOnce) {
  WriteBytes(folder / "groups.conf",
             "<groups>\r\n<bookgroup id=\"1\" name=\"top\" parent=\"\"></bookgroup>\r\n"
             "<bookgroup id=\"2\" name=\"a\" parent=\"1\"></bookgroup>\r\n"
             "<bookgroup id=\"2\" name=\"again\" parent=\"2\"></bookgroup>\r\n"
             "<bookgroup id=\"3\" name=\"self\" parent=\"3\"></bookgroup>\r\n</groups>\r\n");
  handler.Load();
  EXPECT_EQ(Captions(handler.GroupTree()),
            (std::vector<std::string>{"[top]", "  [a]", "    [again]"}));
}

// The list is expected to start at index 0; one that begins at 1 gives no bookmarks.
TEST_F(BookMarkHandlerTest, ListStartingAtOneLoadsNothing) {
  WriteBytes(folder / "bookmarks.ini", "[common]\r\nbookmark.1.name=x\r\nbookmark.1.file=a\r\n");
  handler.Load();
  EXPECT_TRUE(handler.Bookmarks().empty());
}

TEST_F(BookMarkHandlerTest, SameNamesStayApartAndDeletingRenumbers) {
  handler.Load();
  const auto now = std::chrono::system_clock::now();
  for (const char* name : {"dup", "dup", "third"}) {
    auto bookmark = std::make_shared<TBookMark>();
    bookmark->name = name;
    // Made within one second, yet every bookmark gets files of its own.
    const std::string stamp = handler.NewFileStamp(now);
    bookmark->scriptFile = stamp + ".script";
    bookmark->settingsFile = stamp + ".rpt";
    bookmark->script = std::string("select '") + name + "'";
    ASSERT_TRUE(handler.AddBookmark(bookmark));
  }
  const auto& list = handler.Bookmarks();
  EXPECT_NE(list[0]->scriptFile, list[1]->scriptFile);
  EXPECT_NE(list[1]->settingsFile, list[2]->settingsFile);
  // The lookup ignores case and, among equal names, returns the first.
  EXPECT_EQ(handler.FindBookmark("DUP"), list[0]);
  EXPECT_EQ(handler.MenuTree().size(), 3u);

  // Deleting the second "dup" removes that one, not the first of the name.
  const auto second = list[1];
  const auto firstScript = list[0]->scriptFile;
  // Deleting rewrites the list: bookmark 0 stays, "third" moves from index 2 to 1, and index 2 is
  // gone.
  ASSERT_TRUE(handler.DeleteBookmark(second));
  IniFile ini(folder / "bookmarks.ini");
  EXPECT_EQ(ini.ReadString("common", "bookmark.0.file"), firstScript);
  EXPECT_EQ(ini.ReadString("common", "bookmark.1.name"), "third");
  EXPECT_FALSE(ini.ValueExists("common", "bookmark.2.name"));
  EXPECT_TRUE(fs::exists(folder / second->scriptFile));  // its files stay

  // A fresh handler reads the rewritten files to show that the renumbered list loads.
  TBookMarkHandler again(folder, folders);
  again.Load();
  ASSERT_EQ(again.Bookmarks().size(), 2u);
  EXPECT_EQ(again.Bookmarks()[1]->script, "select 'third'");
}

TEST_F(BookMarkHandlerTest, GroupIdsMadeInOneSecondDiffer) {
  const auto now = std::chrono::system_clock::now();
  ASSERT_TRUE(handler.AddGroup({handler.NewGroupId(now), "a", ""}));
  const std::string second = handler.NewGroupId(now);
  EXPECT_NE(second, handler.Groups()[0].id);
  // This is the same length as the fixture's ids, such as 20240101080000.
  EXPECT_EQ(second.size(), 14u);
}

// Both the bookmark folder and the per-user folder are replaced by files, so every write fails,
// and Errors must name each file it could not write.
TEST_F(BookMarkHandlerTest, FailedWritesNameTheirFiles) {
  fs::remove_all(folder);
  WriteBytes(folder, "a file where the folder should be");
  WriteBytes(dir / "user", "and one where the per-user folder should be");
  auto bookmark = std::make_shared<TBookMark>();
  bookmark->name = "x";
  bookmark->scriptFile = "x.script";
  bookmark->settingsFile = "x.rpt";
  EXPECT_FALSE(handler.AddBookmark(bookmark));
  std::string all;
  for (const auto& error : handler.Errors()) all += error + "\n";
  for (const char* name : {"x.script", "x.rpt", "bookmarks.ini"})
    EXPECT_NE(all.find(name), std::string::npos) << all;
}

}  // namespace
}  // namespace scr
