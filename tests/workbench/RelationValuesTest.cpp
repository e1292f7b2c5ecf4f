/*
 * Checks that RelationValues fills each field mapping of a report's relations from one result row
 * or from the report's conditions, returning a copy and leaving the report's own relations
 * untouched.
 */
#include <gtest/gtest.h>

#include "platform/db/FieldType.h"
#include "workbench/reports/RelationValues.h"
#include "workbench/reports/ReportDefine.h"

namespace scr {
namespace {

TEST(RelationValues, FromTheRowAndTheConditions) {
  ResultTable table;
  table.AddColumn({"Customer", kFtString, 20});
  table.AddColumn({"amount", kFtInteger, 0});
  // Two rows with only the name set; row 1 holds the apostrophe that the test reads back.
  for (const char* name : {"甲商行", "O'Neil 商行"}) {
    table.BeginRow();
    table.SetCell(0, name);
    table.PostRow();  // amount stays null
  }
  TReportDefine report;
  TReportDetail& month = report.conditions.Add();
  month.paraname = "月份";
  month.currentValue = "2026-12";
  TReportRelation& relation = report.relations.Add();
  relation.reporid = "r2";
  struct Case {
    const char* type;
    const char* name;
    const char* value;
  } cases[] = {
      {kFieldRelation, "customer", "O'Neil 商行"},  // column names without letter case
      {kFieldRelation, "amount", ""},               // a null
      {kFieldRelation, "nosuch", ""},               // a column the result lacks
      {kParamRelation, "月份", "2026-12"},
      {kParamRelation, "年份", ""},  // no such condition
  };
  for (const Case& c : cases) {
    TReportRelaField& mapping = relation.fields.Add();
    mapping.relatype = c.type;
    mapping.fieldname = c.name;
    // Each mapping starts with a stale value, so an empty expected value shows that it was
    // cleared, not kept.
    mapping.value = "left from an earlier drill-down";
  }
  // Row 1 of the result is the row used, hence O'Neil 商行.
  const std::vector<TReportRelation> filled = RelationValues(report, table, 1);
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_EQ(filled[0].reporid, "r2");
  int i = 0;
  for (const TReportRelaField& mapping : filled[0].fields)
    EXPECT_EQ(mapping.value, cases[i++].value) << mapping.fieldname;
  EXPECT_EQ(relation.fields.At(0)->value, "left from an earlier drill-down")
      << "the report's own relations are not changed";
}

}  // namespace
}  // namespace scr
