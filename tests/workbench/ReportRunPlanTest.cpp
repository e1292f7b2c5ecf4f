// What a report run sends from the report menu and from the command menu.
#include <gtest/gtest.h>

#include "workbench/reports/ReportRunPlan.h"

namespace scr {
namespace {

TEST(ReportRunPlanTest, ReportMenuSendsTheFirstRowReturningStatementOnly) {
  struct Case {
    const char* script;
    std::optional<std::string> sent;
  };
  const Case cases[] = {
      {"update t set a=1\r\ngo\r\nselect * from t\r\ngo\r\nselect 2", "select * from t"},
      {"-- totals\r\n/* note */ SELECT 1", "/* note */ SELECT 1"},
      {"exec sp_who\r\ngo\r\nselect 1", "exec sp_who"},
      {"execute_later()\r\ngo\r\nupdate t set a=1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TReportRunPlan::ReportStatement(c.script), c.sent) << c.script;
}

TEST(ReportRunPlanTest, CommandMenuSendsEveryStatementWithItsRequest) {
  const auto planned = TReportRunPlan::CommandStatements(
      "update t set a=1\r\ngo\r\ngo\r\nselect *\r\nfrom t\r\ngo\r\n"
      "exec p 1\r\ngo\r\ndelete from t");
  ASSERT_EQ(planned.size(), 4u);  // the empty statement between two go lines is not sent
  EXPECT_EQ(planned[0].request, TStatementRequest::kExecSql);
  EXPECT_EQ(planned[1].sql, "select *\nfrom t");  // lines joined by line breaks
  EXPECT_EQ(planned[1].request, TStatementRequest::kSelectPackage);
  EXPECT_EQ(planned[2].request, TStatementRequest::kSelectPackage);
  EXPECT_EQ(planned[3].request, TStatementRequest::kExecSql);
}

}  // namespace
}  // namespace scr
