#pragma once
// A link from a report to another report, with its mappings.
#include <string>

#include "workbench/reports/OwnedList.h"
#include "workbench/reports/ReportRelaField.h"

namespace scr {

struct TReportRelation {
  std::string reporid;  // reportid of the linked report
  std::string note;     // remark
  OwnedList<TReportRelaField> fields;
};

}  // namespace scr
