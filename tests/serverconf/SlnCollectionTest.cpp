/*
 * Tests TSlnCollection, a list of schemes (TSln) each holding tables (TTab), and its XML file. The
 * cases cover the exact bytes written, a round trip of command texts with quotes, angle brackets,
 * line breaks and Chinese text, reading a hand-written file, loading a missing file, and removal
 * by index. The file is GB18030 with CR LF line ends, and each table stays on one line even when
 * its command has line breaks.
 */
#include "serverconf/SlnCollection.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"

namespace scr {
namespace {

TEST(SlnCollectionTest, WritesTheFileLayoutByteForByte) {
  test::TempDir dir;
  TSlnCollection slns;
  TSln& sln = slns.Add();
  sln.slnId = "20240105120000";
  sln.caption = "订单";
  sln.mainTabId = "t1";
  TTab& tab = sln.AddTab();
  tab.caption = "主表";
  tab.parentTabId = "root";
  tab.tabId = "t1";
  tab.tableName = "orders";
  tab.linkFields = "";
  tab.commandText = "select * from orders";
  tab.sfTabId = "sw";
  ASSERT_TRUE(slns.SaveToFile(dir / "a_sln.xml"));

  // Six CR LF ends: the tab line has two spaces after "tab", TabId and TableName keep their
  // capitals, and an empty line comes before the closing tag.
  const std::string expected =
      "<slncollection>\r\n"
      "<sln slnid=\"20240105120000\" caption=\"订单\" maintabid=\"t1\" >\r\n"
      "<tab  caption=\"主表\" parenttabid=\"root\" TabId=\"t1\" TableName=\"orders\" "
      "linkfields=\"\" commandtext=\"select * from orders\" sftabid=\"sw\" ></tab>\r\n"
      "</sln>\r\n"
      "\r\n"
      "</slncollection>\r\n";
  EXPECT_EQ(test::ReadBytes(dir / "a_sln.xml"), Utf8ToGb18030(expected));
}

TEST(SlnCollectionTest, CommandSurvivesSaveAndLoad) {
  struct Case {
    const char* command;
    const char* loaded;
  };
  // Each case pairs the command saved with the command expected after loading; they differ only
  // where an LF alone becomes CR LF.
  const Case cases[] = {
      {"select *\r\nfrom t\r\nwhere a < 1 and b > 2",
       "select *\r\nfrom t\r\nwhere a < 1 and b > 2"},
      {"select \"Col\" from \"T\"", "select \"Col\" from \"T\""},
      {"select * from t where name = '' or name = 'O''Brien'",
       "select * from t where name = '' or name = 'O''Brien'"},
      {"select '''' from t", "select '''' from t"},
      // a line break typed as LF alone is stored as a line break and read as CR LF
      {"select 1\nunion select 2", "select 1\r\nunion select 2"},
      {"select '<中文>' from t", "select '<中文>' from t"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    TSlnCollection out;
    out.Add().AddTab().commandText = c.command;
    ASSERT_TRUE(out.SaveToFile(dir / "s.xml"));
    // the command stays on its table's line
    const std::string text = test::ReadGbText(dir / "s.xml");
    // Six line feeds is the count for one scheme with one table, as in the layout test; any more
    // would mean the command broke its line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << c.command;

    TSlnCollection in;
    ASSERT_TRUE(in.LoadFromFile(dir / "s.xml"));
    ASSERT_EQ(in.Count(), 1);
    ASSERT_EQ(in.Sln(0)->TabCount(), 1);
    EXPECT_EQ(in.Sln(0)->Tab(0)->commandText, c.loaded) << c.command;
  }
}

TEST(SlnCollectionTest, ReadsAFileWrittenByHand) {
  TSlnCollection slns;
  ASSERT_TRUE(slns.LoadFromFile(test::FixtureDir() / "instances/sales_sln.xml"));
  // the table before every scheme is dropped; element and table attribute names in
  // other letter cases are read
  ASSERT_EQ(slns.Count(), 1);
  const TSln& sln = *slns.Sln(0);
  EXPECT_EQ(sln.slnId, "S1");
  EXPECT_EQ(sln.caption, "订单方案");
  EXPECT_EQ(sln.mainTabId, "t1");
  ASSERT_EQ(sln.TabCount(), 2);
  const TTab& root = *sln.Tab(0);
  EXPECT_TRUE(root.IsRoot());
  EXPECT_EQ(root.caption, "订单");
  EXPECT_EQ(root.tabId, "t1");
  EXPECT_EQ(root.tableName, "orders");
  EXPECT_EQ(root.sfTabId, "sw1");
  // two single quotes in a row read as one
  EXPECT_EQ(root.commandText,
            "select * from orders where note='a' and x < 3 and y > 2\r\nand z=\"q\"");
  const TTab& child = *sln.Tab(1);
  EXPECT_EQ(child.parentTabId, "t1");
  EXPECT_EQ(child.linkFields, "order_id");
  // Find matches the scheme id in any letter case and returns the stored scheme itself.
  EXPECT_EQ(slns.Find("s1"), &sln);
}

TEST(SlnCollectionTest, MissingFileGivesNoSchemesAndKeepsThePath) {
  test::TempDir dir;
  TSlnCollection slns;
  slns.Add();
  // A failed load clears the scheme added before it and still records the path it was given.
  EXPECT_FALSE(slns.LoadFromFile(dir / "none_sln.xml"));
  EXPECT_EQ(slns.Count(), 0);
  EXPECT_EQ(slns.FilePath(), dir / "none_sln.xml");
}

TEST(SlnCollectionTest, RemovingSchemesAndTables) {
  TSlnCollection slns;
  TSln& a = slns.Add();
  a.slnId = "a";
  a.AddTab().tabId = "1";
  a.AddTab().tabId = "2";
  slns.Add().slnId = "b";
  // RemoveTab and Remove take an index and return false when it is out of range; the entries after
  // the removed one move down.
  EXPECT_TRUE(a.RemoveTab(0));
  EXPECT_FALSE(a.RemoveTab(5));
  ASSERT_EQ(a.TabCount(), 1);
  EXPECT_EQ(a.Tab(0)->tabId, "2");
  EXPECT_EQ(a.Tab(1), nullptr);
  EXPECT_TRUE(slns.Remove(0));
  ASSERT_EQ(slns.Count(), 1);
  EXPECT_EQ(slns.Sln(0)->slnId, "b");
  // NewCode gives a 14-character code, the same length as the slnid used in the layout test.
  EXPECT_EQ(TSln::NewCode().size(), 14u);
}

}  // namespace
}  // namespace scr
