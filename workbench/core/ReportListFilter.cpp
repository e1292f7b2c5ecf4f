/*
 * Keeps the collection's order and takes a report only if it belongs to the given group (when a
 * group is given) and, when there is filter text, its name or caption contains that text.
 */
#include "workbench/core/ReportListFilter.h"

#include "workbench/reports/ReportDefineCollection.h"

namespace scr {

std::vector<std::shared_ptr<TReportDefine>> TReportListFilter::Select(
    const TReportDefineCollection& reports, const std::optional<std::string>& group,
    const QString& filter) {
  std::vector<std::shared_ptr<TReportDefine>> shown;
  // Only the surrounding spaces are ignored, so a filter of spaces alone keeps every report.
  const QString text = filter.trimmed();
  for (const auto& report : reports.Reports()) {
    // The group is compared with the report's type exactly.
    if (group && report->reporttype != *group) continue;
    if (!text.isEmpty() &&
        !QString::fromStdString(report->reportname).contains(text, Qt::CaseInsensitive) &&
        !QString::fromStdString(report->reportcaption).contains(text, Qt::CaseInsensitive))
      continue;
    shown.push_back(report);
  }
  return shown;
}

}  // namespace scr
