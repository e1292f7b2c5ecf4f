#include "workbench/reports/ReportMenuTree.h"

#include <gtest/gtest.h>

#include "tests/platform/TempDir.h"
#include "workbench/reports/ReportDefineCollection.h"

namespace scr {
namespace {

// The menu as text: groups in brackets around their items.
std::string Outline(const std::vector<ReportMenuItem>& items) {
  std::string text;
  for (const auto& item : items) {
    if (item.group)
      text += "[" + item.group->catename + " " + Outline(item.children) + "]";
    else
      text += item.report->reportid + " ";
  }
  return text;
}

TEST(ReportMenuTree, GroupsNestAndEmptyOnesDrop) {
  test::TempDir dir;
  TReportDefineCollection c(dir.Path());
  const auto group = [&](const char* id, const char* name, const char* parent) {
    c.categories.Add({id, name, parent});
  };
  group("1", "销售", "");
  group("2", "维护", "");
  group("3", "订单", "1");
  group("4", "空", "1");
  group("5", "环a", "6");  // a loop of groups that reaches no top-level group
  group("6", "环b", "5");
  const auto report = [&](const char* id, const char* type, bool find, bool cmd) {
    auto r = std::make_shared<TReportDefine>();
    r->reportid = id;
    r->reporttype = type;
    r->findvisible = find;
    r->cmdvisible = cmd;
    c.AddReport(r);
  };
  report("r1", "3", true, false);
  report("r2", "1", true, true);
  report("r3", "", true, true);
  report("r4", "2", false, true);
  report("r5", "gone", true, true);
  report("r6", "5", true, true);

  EXPECT_EQ(Outline(ReportMenuTree::Build(c, &TReportDefine::findvisible)),
            "[销售 [订单 r1 ]r2 ]r3 ");
  EXPECT_EQ(Outline(ReportMenuTree::Build(c, &TReportDefine::cmdvisible)),
            "[销售 r2 ][维护 r4 ]r3 ");

  // A copied group with its parent's id is listed once, not forever.
  group("1", "重复", "1");
  EXPECT_EQ(Outline(ReportMenuTree::Build(c, &TReportDefine::findvisible)),
            "[销售 [订单 r1 ][重复 r2 ]r2 ]r3 ");
}

}  // namespace
}  // namespace scr
