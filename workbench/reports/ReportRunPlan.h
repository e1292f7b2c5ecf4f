#pragma once
// What a report run sends: from the report menu only the first statement that
// returns rows; from the command menu every statement in order, rows-returning
// ones as packaged selects and the others as plain statements. A statement
// returns rows when, after its leading comments, it begins with "select" or
// "exec " (any letter case).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scr {

enum class TStatementRequest { kSelectPackage, kExecSql };

struct TPlannedStatement {
  std::string sql;
  TStatementRequest request;
};

class TReportRunPlan {
 public:
  static bool ReturnsRows(std::string_view statement);
  // Nothing when the text holds no statement that returns rows.
  static std::optional<std::string> ReportStatement(std::string_view sql);
  static std::vector<TPlannedStatement> CommandStatements(std::string_view sql);
};

}  // namespace scr
