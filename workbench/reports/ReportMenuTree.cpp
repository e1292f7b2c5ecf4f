/*
 * Nested menu items are built recursively from the top level. Each call lists the child groups of
 * one id, recurses into them, and keeps a group only when something landed below it. It then adds
 * the flagged reports whose reporttype equals that id. The visited set lives for the whole build,
 * so a parentid loop stops.
 */
#include "workbench/reports/ReportMenuTree.h"

#include <set>
#include <string>

#include "workbench/reports/ReportDefineCollection.h"

namespace scr {
namespace {

class Builder {
 public:
  Builder(const TReportDefineCollection& reports, bool TReportDefine::*flag)
      : reports_(reports), flag_(flag) {}

  // Sub-groups and reports of group id (empty: the top level).
  void Fill(const std::string& id, std::vector<ReportMenuItem>& items) {
    for (TCateGoryInfo* group : reports_.ChildGroups(id)) {
      if (!visited_.insert(group).second) continue;
      ReportMenuItem item{group, nullptr, {}};
      Fill(group->cateid, item.children);
      if (!item.children.empty()) items.push_back(std::move(item));
    }
    for (const auto& report : reports_.Reports())
      if (report->reporttype == id && (*report).*flag_) items.push_back({nullptr, report, {}});
  }

 private:
  const TReportDefineCollection& reports_;
  bool TReportDefine::*flag_;
  std::set<const TCateGoryInfo*> visited_;
};

}  // namespace

std::vector<ReportMenuItem> ReportMenuTree::Build(const TReportDefineCollection& reports,
                                                  bool TReportDefine::*flag) {
  std::vector<ReportMenuItem> items;
  Builder(reports, flag).Fill("", items);
  return items;
}

}  // namespace scr
