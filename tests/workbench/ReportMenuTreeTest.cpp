// The report menus: groups nest, empty groups vanish, each menu has its own flag.
#include <gtest/gtest.h>

#include <filesystem>

#include "workbench/reports/ReportDefineCollection.h"
#include "workbench/reports/ReportMenuTree.h"

namespace scr {
namespace {

std::string Show(const std::vector<TReportMenuItem>& items) {
  std::string text;
  for (const TReportMenuItem& item : items) {
    text += item.caption;
    if (item.reportid.empty()) text += "[" + Show(item.children) + "]";
    text += " ";
  }
  return text;
}

TEST(ReportMenuTreeTest, GroupsAndFlags) {
  TReportDefineCollection reports(std::filesystem::temp_directory_path() / "no-such-scripts");
  reports.categories.Add({"g1", "财务", ""});
  reports.categories.Add({"g2", "应收", "g1"});
  reports.categories.Add({"g3", "空组", ""});
  reports.categories.Add({"g4", "只有空子组", ""});
  reports.categories.Add({"g5", "空子组", "g4"});
  const auto add = [&](const char* id, const char* group, bool find, bool cmd) {
    auto report = std::make_shared<TReportDefine>();
    report->reportid = id;
    report->reportcaption = std::string("R") + id;
    report->reporttype = group;
    report->findvisible = find;
    report->cmdvisible = cmd;
    reports.AddReport(report);
  };
  add("a", "g1", true, false);
  add("b", "g2", true, true);
  add("c", "", true, true);
  add("d", "g3", false, false);
  add("e", "g5", false, true);
  add("f", "nosuchgroup", true, true);
  EXPECT_EQ(Show(TReportMenuTree::Build(reports, TReportMenu::kReport)), "财务[应收[Rb ] Ra ] Rc ");
  EXPECT_EQ(Show(TReportMenuTree::Build(reports, TReportMenu::kCommand)),
            "财务[应收[Rb ] ] 只有空子组[空子组[Re ] ] Rc ");
  EXPECT_EQ(TReportMenuTree::Build(reports, TReportMenu::kReport)[0].children[1].reportid, "a");
}

}  // namespace
}  // namespace scr
