/*
 * Splits report SQL into statements and decides what to send for each. ReportStatement picks the
 * first statement that ReturnsRows accepts, while CommandStatements keeps every statement in order
 * and tags each with its request kind. Both rely on SplitStatements for the cut and on
 * SkipLeadingComments before the prefix test.
 */
#include "workbench/reports/ReportRunPlan.h"

#include <algorithm>
#include <cctype>

#include "client/SqlText.h"
#include "workbench/reports/SplitStatements.h"

namespace scr {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

bool TReportRunPlan::ReturnsRows(std::string_view statement) {
  const std::string_view text = SkipLeadingComments(statement);
  // The space in "exec " is part of the test: "execute ..." fails because its fifth character is
  // "u", and "exec" followed by a tab or a line break fails too.
  return StartsWithNoCase(text, "select") || StartsWithNoCase(text, "exec ");
}

std::optional<std::string> TReportRunPlan::ReportStatement(std::string_view sql) {
  for (std::string& statement : SplitStatements(sql)) {
    if (ReturnsRows(statement)) return std::move(statement);
  }
  return std::nullopt;
}

std::vector<TPlannedStatement> TReportRunPlan::CommandStatements(std::string_view sql) {
  std::vector<TPlannedStatement> planned;
  for (std::string& statement : SplitStatements(sql)) {
    const TStatementRequest request =
        ReturnsRows(statement) ? TStatementRequest::kSelectPackage : TStatementRequest::kExecSql;
    planned.push_back({std::move(statement), request});
  }
  return planned;
}

}  // namespace scr
