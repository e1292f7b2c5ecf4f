#pragma once
// The items of the report, command and batch analysis menus: top-level groups in
// list order, each holding its sub-groups and then its reports that carry the
// menu's flag; then the reports without a group. A group shows up only when a
// report below it, at any depth, carries the flag; a report whose group does not
// exist shows up nowhere.
#include <memory>
#include <string>
#include <vector>

namespace scr {

class TReportDefine;
class TReportDefineCollection;

enum class TReportMenu { kReport, kCommand, kBatch };

struct TReportMenuItem {
  std::string caption;                    // group name or report caption
  std::string reportid;                   // empty for a group
  std::vector<TReportMenuItem> children;  // a group's items
};

class TReportMenuTree {
 public:
  static std::vector<TReportMenuItem> Build(const TReportDefineCollection& reports,
                                            TReportMenu menu);
  static bool Listed(const TReportDefine& report, TReportMenu menu);
};

}  // namespace scr
