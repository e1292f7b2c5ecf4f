#pragma once
// The run-time values of a report's relations for a drill-down from one row of its
// result: a column mapping takes the row's text of that column (names compared
// without letter case), a condition mapping the current value of the report's
// condition of that name. A missing column or condition gives an empty value, so
// nothing of an earlier drill-down is carried over.
#include <cstddef>
#include <vector>

#include "client/ResultTable.h"
#include "workbench/reports/ReportRelation.h"

namespace scr {

class TReportDefine;

std::vector<TReportRelation> RelationValues(const TReportDefine& report, const ResultTable& table,
                                            size_t row);

}  // namespace scr
