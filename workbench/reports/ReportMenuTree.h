#pragma once
// The items of a report menu (report, command or batch analysis): groups nest by
// parentid, top-level groups first in list order, then the reports without a
// group. A group holds its sub-groups, then its reports in collection order;
// only reports whose flag is set appear, and a group with nothing below it is
// left out. A report whose group does not exist appears nowhere. Every group is
// visited once, so a loop in the group file cannot recurse forever.
#include <memory>
#include <vector>

#include "workbench/reports/CateGoryInfo.h"
#include "workbench/reports/ReportDefine.h"

namespace scr {

class TReportDefineCollection;

struct ReportMenuItem {
  const TCateGoryInfo* group = nullptr;   // a group item: caption catename
  std::shared_ptr<TReportDefine> report;  // a report item: caption reportcaption, hint reportid
  std::vector<ReportMenuItem> children;   // of a group item
};

class ReportMenuTree {
 public:
  // flag: &TReportDefine::findvisible, cmdvisible or batvisible.
  static std::vector<ReportMenuItem> Build(const TReportDefineCollection& reports,
                                           bool TReportDefine::*flag);
};

}  // namespace scr
