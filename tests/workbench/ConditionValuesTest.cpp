// Values of conditions: initial, cleared, typed dates and numbers, the required check.
#include <gtest/gtest.h>

#include "workbench/core/ConditionValues.h"
#include "workbench/reports/ReportDefine.h"

namespace scr {
namespace {

// A fixed today keeps the date defaults the same on every run.
const QDate kToday(2026, 3, 4);

// Yes and no values are Y and N, so the check box cases can tell the box's own values from the
// cleared text.
TReportDetail Condition(const char* kind, const char* paravalue) {
  TReportDetail c;
  c.controltype = kind;
  c.paravalue = paravalue;
  c.yesvalue = "Y";
  c.novalue = "N";
  return c;
}

// Empty numbers start at 0 and clear to 0. A date keeps parsable stored text as written, else
// falls back to today in ISO form, and clears to today. A check box starts at its yes value only
// when the stored text equals it, otherwise at its no value. Other kinds keep their text and clear
// to empty.
TEST(ConditionValuesTest, InitialAndClearedValuePerKind) {
  struct Case {
    const char* kind;
    const char* paravalue;
    const char* initial;
    const char* cleared;
  };
  const Case cases[] = {
      {"0", "abc", "abc", ""},
      {"1", "", "0", "0"},
      {"1", "12.5", "12.5", "0"},
      {"2", "2009-01-01", "2009-01-01", "2026-03-04"},
      {"2", "2009/2/1", "2009/2/1", "2026-03-04"},
      {"2", "not a date", "2026-03-04", "2026-03-04"},
      // Clearing writes "否", not the box's own "no" value.
      {"3", "Y", "Y", "否"},
      {"3", "yes", "N", "否"},
      {"4", "浙江", "浙江", ""},
      {"5", "A01", "A01", ""},
      {"7", "a\r\nb", "a\r\nb", ""},
      {"9", "男", "男", ""},
  };
  for (const Case& c : cases) {
    const TReportDetail condition = Condition(c.kind, c.paravalue);
    EXPECT_EQ(TConditionValues::Initial(condition, kToday), QString::fromUtf8(c.initial))
        << c.kind << " " << c.paravalue;
    EXPECT_EQ(TConditionValues::Cleared(condition, kToday), QString::fromUtf8(c.cleared))
        << c.kind << " " << c.paravalue;
  }
}

// ParseDate takes dashes or slashes with surrounding blanks, and rejects impossible dates and
// empty text. NumberText gives 0 for empty text, drops trailing zeros, and gives empty text for
// anything that is not a number.
TEST(ConditionValuesTest, DatesAndNumbersAsTyped) {
  EXPECT_EQ(TConditionValues::ParseDate("2009-01-31"), QDate(2009, 1, 31));
  EXPECT_EQ(TConditionValues::ParseDate(" 2009/2/1 "), QDate(2009, 2, 1));
  EXPECT_FALSE(TConditionValues::ParseDate("2009-02-30").isValid());
  EXPECT_FALSE(TConditionValues::ParseDate("").isValid());
  EXPECT_EQ(TConditionValues::NumberText(""), "0");
  EXPECT_EQ(TConditionValues::NumberText("12.50"), "12.5");
  EXPECT_EQ(TConditionValues::NumberText("-3"), "-3");
  EXPECT_EQ(TConditionValues::NumberText("1; drop"), "");
}

// Conditions that allow null and kind 8 lines are skipped. A 0 counts as filled, and blanks alone
// count as empty. The message names only the first empty required condition, and an empty QString
// means all are filled.
TEST(ConditionValuesTest, RequiredCheckNamesTheFirstEmptyRequiredCondition) {
  TReportDefine report;
  TReportDetail& optional = report.AddCondition(Condition("0", ""));
  optional.paraname = "备注";
  optional.allownull = true;
  TReportDetail& line = report.AddCondition(Condition("8", ""));
  line.paraname = "线";
  TReportDetail& number = report.AddCondition(Condition("1", ""));
  number.paraname = "数量";
  number.currentValue = "0";
  TReportDetail& name = report.AddCondition(Condition("0", ""));
  name.paraname = "客户";
  name.currentValue = "  ";
  TReportDetail& code = report.AddCondition(Condition("0", ""));
  code.paraname = "编号";
  EXPECT_EQ(TConditionValues::RequiredMessage(report), QStringLiteral("客户的值不能为空!"));
  name.currentValue = "x";
  EXPECT_EQ(TConditionValues::RequiredMessage(report), QStringLiteral("编号的值不能为空!"));
  code.currentValue = "y";
  EXPECT_EQ(TConditionValues::RequiredMessage(report), QString());
}

}  // namespace
}  // namespace scr
