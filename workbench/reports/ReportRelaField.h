#pragma once
// One mapping of a link between reports: a column or condition of this report
// and the placeholder of the linked report that receives its value.
#include <string>

namespace scr {

// relatype of a mapping.
inline constexpr const char* kFieldRelation = "字段关联";  // from a column of the result
inline constexpr const char* kParamRelation = "参数关联";  // from a condition of the report

struct TReportRelaField {
  std::string fieldname;  // result column, or paraname of a condition of this report
  std::string paramname;  // sqlvariant of a condition of the linked report
  std::string relatype;   // kFieldRelation or kParamRelation
  std::string value;      // filled by the caller before the linked report is built (not stored)
};

}  // namespace scr
