#include "workbench/reports/ReportMenuTree.h"

#include <set>

#include "workbench/reports/ReportDefineCollection.h"

namespace scr {
namespace {

void AddReports(const TReportDefineCollection& reports, TReportMenu menu, const std::string& group,
                std::vector<TReportMenuItem>& into) {
  for (const auto& report : reports.Reports()) {
    if (report->reporttype == group && TReportMenuTree::Listed(*report, menu))
      into.push_back({report->reportcaption, report->reportid, {}});
  }
}

void FillGroup(const TReportDefineCollection& reports, TReportMenu menu, const TCateGoryInfo& group,
               std::set<std::string>& seen, std::vector<TReportMenuItem>& into) {
  if (!seen.insert(group.cateid).second) return;  // a cycle in a hand-edited file
  TReportMenuItem item{group.catename, {}, {}};
  for (const TCateGoryInfo* child : reports.ChildGroups(group.cateid))
    FillGroup(reports, menu, *child, seen, item.children);
  AddReports(reports, menu, group.cateid, item.children);
  if (!item.children.empty()) into.push_back(std::move(item));
}

}  // namespace

bool TReportMenuTree::Listed(const TReportDefine& report, TReportMenu menu) {
  switch (menu) {
    case TReportMenu::kReport:
      return report.findvisible;
    case TReportMenu::kCommand:
      return report.cmdvisible;
    case TReportMenu::kBatch:
      return report.batvisible;
  }
  return false;
}

std::vector<TReportMenuItem> TReportMenuTree::Build(const TReportDefineCollection& reports,
                                                    TReportMenu menu) {
  std::vector<TReportMenuItem> items;
  std::set<std::string> seen;
  for (const TCateGoryInfo* group : reports.ChildGroups(std::string()))
    FillGroup(reports, menu, *group, seen, items);
  AddReports(reports, menu, std::string(), items);
  return items;
}

}  // namespace scr
