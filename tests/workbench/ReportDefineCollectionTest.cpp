/*
 * Tests TReportDefineCollection on its own copy of the report fixture folder. Loading reads the
 * rpt.ini list of report files and the group files, and saving writes them back byte for byte. The
 * tests also cover the report-name rules, the group-nesting rules and group-id making. Each test
 * gets a fresh copy, so one test's saves never reach another.
 */
#include "workbench/reports/ReportDefineCollection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "common/TextCodec.h"
#include "tests/platform/TempDir.h"

namespace scr {
namespace {

namespace fs = std::filesystem;

// A scripts folder copied from the fixtures, so saving may change it.
class ReportFolder : public ::testing::Test {
 protected:
  // Copies the whole fixture folder recursively into the temporary directory, so every test starts
  // from the same files and may overwrite them.
  void SetUp() override {
    fs::copy(fs::path(SCR_SOURCE_DIR) / "tests/workbench/fixtures/reports", dir.Path(),
             fs::copy_options::recursive);
  }
  // Raw file content with no decoding, so comparisons are byte for byte, CRLF line ends and
  // GB18030 names included.
  std::string Bytes(const std::string& name) { return test::ReadBytes(dir / name); }
  // Converts UTF-8 test text to GB18030 bytes, the form the expected rpt.ini lines use for
  // non-ASCII names.
  static std::string Gb(std::string_view utf8) { return Utf8ToGb18030(utf8); }

  test::TempDir dir;
};

// Report ids in list order, so the whole loaded list is compared at once.
std::vector<std::string> Ids(const TReportDefineCollection& c) {
  std::vector<std::string> ids;
  for (const auto& r : c.Reports()) ids.push_back(r->reportid);
  return ids;
}

TEST_F(ReportFolder, LoadsTheListedReportsAndNamesTheBadOne) {
  // GroupNames is already filled by the constructor, before LoadReports is called.
  TReportDefineCollection c(dir.Path());
  EXPECT_EQ(c.GroupNames, (std::vector<std::string>{"销售", "维护", "订单", "退货", "已删分组"}));
  c.LoadReports();
  // Comments, blanks and the missing file are skipped, the line with blanks is
  // trimmed, the unfinished file is kept, the one with a bad number is left out.
  EXPECT_EQ(Ids(c), (std::vector<std::string>{"salesum", "订单明细", "cmd"}));
  // The file that failed is named in the load message, and a report that loaded well is not.
  EXPECT_NE(c.LoadMessage().find("badnum.xml"), std::string::npos) << c.LoadMessage();
  EXPECT_EQ(c.LoadMessage().find("salesum"), std::string::npos);
  EXPECT_EQ(c.FindReport("cmd")->reportcaption, "清理临时表");
  // Lookup by id is case-sensitive, unlike the name check further down, where "SALESUM" clashes.
  EXPECT_EQ(c.FindReport("CMD"), nullptr);
  // An index past the three loaded reports gives null.
  EXPECT_EQ(c.Report(3), nullptr);
}

TEST_F(ReportFolder, SavingWritesTheSameBytesAndKeepsWhatDidNotLoad) {
  // Bytes taken before the load, so the save can be shown to reproduce them exactly.
  const std::string salesum = Bytes("salesum.xml"), detail = Bytes("订单明细.xml");
  const std::string badnum = Bytes("badnum.xml");
  TReportDefineCollection c(dir.Path());
  c.LoadReports();
  ASSERT_TRUE(c.SaveReports());
  EXPECT_EQ(Bytes("salesum.xml"), salesum);
  EXPECT_EQ(Bytes("订单明细.xml"), detail);
  // badnum.xml did not load, yet it keeps its old bytes after the save: a file that was not loaded
  // is not rewritten.
  EXPECT_EQ(Bytes("badnum.xml"), badnum);
  // cmd.xml was read as unfinished, and the save writes it out with its closing tags.
  EXPECT_TRUE(Bytes("cmd.xml").ends_with("</dodef_set>\r\n</report>\r\n"));  // now complete
  // Names that were not loaded stay listed after the loaded ones.
  EXPECT_EQ(Bytes("rpt.ini"), "#define all rpts....\r\nsalesum.xml\r\n" + Gb("订单明细.xml") +
                                  "\r\ncmd.xml\r\nmissing.xml\r\nbadnum.xml\r\n");

  // menugrous.def is compared with the untouched fixture in the source tree, not with the copy.
  c.LoadGroups();
  ASSERT_TRUE(c.SaveGroups());
  EXPECT_EQ(
      Bytes("menugrous.def"),
      test::ReadBytes(fs::path(SCR_SOURCE_DIR) / "tests/workbench/fixtures/reports/menugrous.def"));
  const std::string names = Bytes("rptcategorys.conf");
  ASSERT_TRUE(c.SaveGroupNames());
  EXPECT_EQ(Bytes("rptcategorys.conf"), names);
}

// A listed file that is there but cannot be read (here a folder of that name)
// keeps its line in rpt.ini and is reported with the reason.
TEST_F(ReportFolder, UnreadableListedFileKeepsItsName) {
  fs::remove(dir / "cmd.xml");
  // A directory with the listed name: it exists but cannot be read as a file.
  fs::create_directory(dir / "cmd.xml");
  TReportDefineCollection c(dir.Path());
  c.LoadReports();
  EXPECT_EQ(Ids(c), (std::vector<std::string>{"salesum", "订单明细"}));
  // The message starts with the error prefix and the file name, and the reason follows in
  // parentheses.
  EXPECT_TRUE(c.LoadMessage().starts_with("出现错误: cmd.xml (")) << c.LoadMessage();
  EXPECT_NE(c.LoadMessage().find("badnum.xml"), std::string::npos) << c.LoadMessage();
  ASSERT_TRUE(c.SaveReports());
  // The unreadable name moves to the end, after the names that were never loaded; missing.xml and
  // badnum.xml keep their order.
  EXPECT_EQ(Bytes("rpt.ini"), "#define all rpts....\r\nsalesum.xml\r\n" + Gb("订单明细.xml") +
                                  "\r\nmissing.xml\r\nbadnum.xml\r\ncmd.xml\r\n");
  // The save does not write over the directory.
  EXPECT_TRUE(fs::is_directory(dir / "cmd.xml"));
}

TEST_F(ReportFolder, FileNamedInGb18030BytesIsFound) {
  // Renames the file on disk to the GB18030 bytes of its name, the form rpt.ini holds, and the
  // load still finds it.
  fs::rename(dir / "订单明细.xml", dir / Gb("订单明细.xml"));
  TReportDefineCollection c(dir.Path());
  c.LoadReports();
  EXPECT_NE(c.FindReport("订单明细"), nullptr);
}

TEST_F(ReportFolder, MissingFilesGiveNothingAndTheFirstSaveCreatesThem) {
  // Removes the report list and both group files, so the collection starts empty.
  for (const char* name : {"rpt.ini", "menugrous.def", "rptcategorys.conf"}) fs::remove(dir / name);
  TReportDefineCollection c(dir.Path());
  c.LoadReports();
  c.LoadGroups();
  EXPECT_TRUE(c.GroupNames.empty());
  EXPECT_EQ(c.Count(), 0);
  EXPECT_EQ(c.categories.Count(), 0);

  auto report = std::make_shared<TReportDefine>();
  report->SetReportId("新报表");
  report->reportname = "新报表";
  c.AddReport(report);
  ASSERT_TRUE(c.SaveReports());
  // The first save creates rpt.ini with its header line. The report file is named from reportname,
  // as a.xml in the failed-write test shows.
  EXPECT_EQ(Bytes("rpt.ini"), "#define all rpts....\r\n" + Gb("新报表.xml") + "\r\n");
  EXPECT_TRUE(fs::exists(dir / "新报表.xml"));
}

TEST_F(ReportFolder, RemovingKeepsTheFileAndTheObjectForItsHolders) {
  TReportDefineCollection c(dir.Path());
  c.LoadReports();
  // A shared pointer held outside the collection keeps the object alive after its removal.
  const auto held = c.FindReport("salesum");
  ASSERT_TRUE(c.RemoveReport(held.get()));
  EXPECT_EQ(Ids(c), (std::vector<std::string>{"订单明细", "cmd"}));
  EXPECT_EQ(held->reportcaption, "销售汇总");
  // Removal takes the report off the list but leaves its file on disk.
  EXPECT_TRUE(fs::exists(dir / "salesum.xml"));
  // RemoveReport rewrites rpt.ini itself: no SaveReports is called, yet the name is gone.
  EXPECT_EQ(Bytes("rpt.ini").find("salesum"), std::string::npos);
}

TEST_F(ReportFolder, FailedWritesAreReportedWithThePath) {
  // The folder does not exist, so every write fails.
  TReportDefineCollection c(dir.Path() / "gone");
  c.AddReport(std::make_shared<TReportDefine>());
  c.Report(0)->reportname = "a";
  std::string error;
  // The error text holds a line for rpt.ini and one for each report file, each with its full path.
  EXPECT_FALSE(c.SaveReports(&error));
  EXPECT_NE(error.find("保存报表文件失败: " + (dir.Path() / "gone" / "rpt.ini").string()),
            std::string::npos);
  EXPECT_NE(error.find((dir.Path() / "gone" / "a.xml").string()), std::string::npos);
  error.clear();
  EXPECT_FALSE(c.SaveGroups(&error));
  EXPECT_NE(error.find("menugrous.def"), std::string::npos);
}

TEST_F(ReportFolder, ReportNameRules) {
  TReportDefineCollection c(dir.Path());
  c.LoadReports();
  const TReportDefine* own = c.FindReport("cmd").get();
  struct Case {
    const char* name;
    const TReportDefine* self;
    const char* message;
  } cases[] = {
      {"新报表", nullptr, ""},
      {"SALESUM", nullptr, "报表名称已存在!"},
      {"cmd", own, ""},
      {"salesum", own, "报表名称已存在!"},
      {"a/b", nullptr, "报表名称中含有不能用于文件名的字符!"},
      {"a\\b", nullptr, "报表名称中含有不能用于文件名的字符!"},
      {".hidden", nullptr, "报表名称中含有不能用于文件名的字符!"},
      {"a.b", nullptr, ""},
  };
  // The name check ignores letter case against other reports and skips the report passed as self.
  // It rejects path separators and a leading dot but allows a dot inside. An empty message means
  // the name is accepted.
  for (const auto& k : cases) EXPECT_EQ(c.CheckReportName(k.name, k.self), k.message) << k.name;
}

TEST_F(ReportFolder, GroupsNestAndNeverContainThemselves) {
  TReportDefineCollection c(dir.Path());
  c.LoadGroups();
  ASSERT_EQ(c.categories.Count(), 4);
  EXPECT_EQ(c.categories.At(2)->catename, "订单");
  EXPECT_EQ(c.categories.At(2)->parentid, "20260101120000");
  // An empty parent id marks a top-level group, and two of the four groups are top level.
  ASSERT_EQ(c.ChildGroups("").size(), 2u);
  EXPECT_EQ(c.ChildGroups("20260101120002").at(0)->catename, "退货");

  struct Case {
    const char* group;
    const char* parent;
    bool allowed;
  } cases[] = {
      {"20260101120000", "", true},
      {"20260101120000", "20260101120000", false},  // itself
      {"20260101120000", "20260101120003", false},  // its grandchild
      {"20260101120003", "20260101120001", true},
      {"20260101120002", "unknown", true},
  };
  // A group may not go under itself or under any of its descendants; an unknown parent id is
  // allowed.
  for (const auto& k : cases)
    EXPECT_EQ(c.CanBeParent(k.group, k.parent), k.allowed) << k.group << " under " << k.parent;

  // A loop already in the file ends the walk instead of running forever.
  c.categories.At(0)->parentid = "20260101120003";
  // With the loop in the data, the check still returns and allows this move.
  EXPECT_TRUE(c.CanBeParent("20260101120001", "20260101120002"));
}

TEST_F(ReportFolder, GroupIdsMadeInOneSecondDiffer) {
  TReportDefineCollection c(dir.Path());
  const auto now = std::chrono::system_clock::now();
  for (int i = 0; i < 3; ++i) {
    TCateGoryInfo& group = c.categories.Add();
    // Each group is added before its id is made, so the earlier ids are already in categories. All
    // three ids use the same time point, yet they must differ and stay 14 characters long.
    group.cateid = c.NewGroupId(now);
    EXPECT_EQ(group.cateid.size(), 14u);
  }
  EXPECT_NE(c.categories.At(0)->cateid, c.categories.At(1)->cateid);
  EXPECT_NE(c.categories.At(1)->cateid, c.categories.At(2)->cateid);
  EXPECT_NE(c.categories.At(0)->cateid, c.categories.At(2)->cateid);
}

}  // namespace
}  // namespace scr
