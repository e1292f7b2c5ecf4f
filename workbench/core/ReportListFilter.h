#pragma once
// Which reports the report list shows: those of the chosen group (all for the
// node 全部) whose name or caption contains the filter text.
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scr {

class TReportDefine;
class TReportDefineCollection;

class TReportListFilter {
 public:
  // group: the chosen group's cateid; nothing for 全部. The filter ignores letter case.
  static std::vector<std::shared_ptr<TReportDefine>> Select(const TReportDefineCollection& reports,
                                                            const std::optional<std::string>& group,
                                                            const QString& filter);
};

}  // namespace scr
