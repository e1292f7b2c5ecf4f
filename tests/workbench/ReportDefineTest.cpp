/*
 * Tests TReportDefine: reading a report from its tagged text, writing it back byte for byte, and
 * the reading rules for attributes, numbers, escapes and end tags. It also tests the in-memory
 * model of conditions, summaries, relations and key-value pairs. FromText returns a
 * ReportReadStatus and keeps whatever it read before an error. A successful load or save sets
 * FileName, and a failed save leaves it unchanged. The summary cases call ResetSums, then
 * AddSumValue for each value, then SumResult.
 */
#include "workbench/reports/ReportDefine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/TextCodec.h"
#include "tests/platform/TempDir.h"

namespace scr {
namespace {

// Fixture folder in the source tree, only ever read; saves go to a temporary directory.
const std::filesystem::path kFixtures =
    std::filesystem::path(SCR_SOURCE_DIR) / "tests/workbench/fixtures/reports";

// Reads a report from file text written here in UTF-8.
TReportDefine FromText(const std::string& text, ReportReadStatus expected) {
  TReportDefine report;
  // The status is checked inside the helper, so callers just get the report back for field checks.
  EXPECT_EQ(report.FromText(text), expected);
  return report;
}

TEST(ReportDefineFile, FixtureLoadsAndSavesBackByteForByte) {
  // Raw fixture bytes, compared after the save, so any change in spacing, escaping or line ends
  // fails.
  const auto original = test::ReadBytes(kFixtures / "salesum.xml");
  ASSERT_FALSE(original.empty());
  TReportDefine report;
  ASSERT_TRUE(report.LoadFromFile(kFixtures / "salesum.xml"));
  // Loading records the path it read from.
  EXPECT_EQ(report.FileName(), kFixtures / "salesum.xml");

  test::TempDir dir;
  ASSERT_TRUE(report.SaveToFile(dir / "salesum.xml"));
  EXPECT_EQ(test::ReadBytes(dir / "salesum.xml"), original);
  // A successful save moves FileName to the new path.
  EXPECT_EQ(report.FileName(), dir / "salesum.xml");
}

// One field check: a label, a getter that turns part of the report into text, and the expected
// text.
struct FieldCase {
  const char* what;
  std::function<std::string(const TReportDefine&)> actual;
  std::string expected;
};

// Each Str overload gives one text form per type, so every case compares plain strings.
std::string Str(int value) {
  return std::to_string(value);
}
std::string Str(bool value) {
  return value ? "true" : "false";
}
// std::to_string prints six decimals, so double expectations are built with Str as well rather
// than typed as text.
std::string Str(double value) {
  return std::to_string(value);
}

TEST(ReportDefineFile, FixtureFieldsHoldTheReadValues) {
  TReportDefine r;
  ASSERT_TRUE(r.LoadFromFile(kFixtures / "salesum.xml"));
  // Returns a copy of the i-th condition; At gives a pointer.
  const auto cond = [](const TReportDefine& report, int i) { return *report.conditions.At(i); };
  const FieldCase cases[] = {
      {"reportcaption", [](auto& x) { return x.reportcaption; }, "销售汇总"},
      {"script unescaped, '' kept, 4-byte character", [](auto& x) { return x.script; },
       "select d, sum(amt) as amt from 订单 where d>=:begdate and d<:enddate and n=\"x\"\r\n"
       "go\r\nselect '' as e, '😀' as f from t"},
      {"reportnote keeps the byte that does not decode",
       [](auto& x) { return Utf8ToGb18030Lossless(x.reportnote); },
       Utf8ToGb18030("月度") + "\xFF note"},
      {"afterscript", [](auto& x) { return x.afterscript; }, "delete from tmp_x\r\ngo"},
      {"charttype", [](auto& x) { return Str(x.charttype); }, "3"},
      {"custompos", [](auto& x) { return Str(x.custompos); }, "true"},
      {"width x height", [](auto& x) { return Str(x.width) + "x" + Str(x.height); }, "480x320"},
      {"system colour", [](auto& x) { return Str(x.background); }, "-16777201"},
      {"RGB colour", [](auto& x) { return Str(x.gridcolor); }, "15794175"},
      {"title font",
       [](auto& x) {
         return x.titlefontname + Str(x.titlefontsize) + "/" + Str(x.titlefontcolor) + "/" +
                Str(x.titlefontstyle);
       },
       "宋体9/255/2"},
      {"grid font", [](auto& x) { return x.gridfontname + Str(x.gridfontstyle); }, "黑体3"},
      {"flags",
       [](auto& x) {
         return Str(x.findvisible) + Str(x.batvisible) + Str(x.cmdvisible) + Str(x.displegend);
       },
       "truefalsetruetrue"},
      {"link", [](auto& x) { return x.linkfield + x.linkreportid + x.linkparamname; },
       "dsaledetailday"},
      {"keysetfield", [](auto& x) { return x.keysetfield; }, "d,shop"},
      {"condition count", [](auto& x) { return Str(x.conditions.Count()); }, "10"},
      {"kinds in order",
       [&](auto& x) {
         std::string kinds;
         // Kinds of the conditions in file order; the fixture has one condition of each kind from
         // 0 to 9.
         for (const auto& c : x.conditions) kinds += Str(c.Kind());
         return kinds;
       },
       "0123456789"},
      {"paravalue unescaped", [&](auto& x) { return cond(x, 0).paravalue; }, "a<b>c"},
      {"advalueid unescaped", [&](auto& x) { return cond(x, 4).advalueid; },
       "select name, code from 门店 where kind=\"A\""},
      {"lookup fields", [&](auto& x) { return cond(x, 5).valfield + "/" + cond(x, 5).capfield; },
       "custid/custname"},
      {"memo value with a line break", [&](auto& x) { return cond(x, 7).paravalue; },
       "第一行\r\n第二行"},
      {"check values", [&](auto& x) { return cond(x, 3).yesvalue + cond(x, 3).novalue; }, "是否"},
      {"hidden label and tip",
       [&](auto& x) { return Str(cond(x, 6).capvisible) + Str(cond(x, 6).tipvisible); },
       "falsefalse"},
      {"allownull, autocleardata",
       [&](auto& x) { return Str(cond(x, 1).allownull) + Str(cond(x, 2).autocleardata); },
       "truetrue"},
      {"positions",
       [&](auto& x) {
         // Positions of the third condition: label, control and tip, each given as left then top.
         const auto& c = cond(x, 2);
         return Str(c.labelleft) + "," + Str(c.labeltop) + "," + Str(c.ctrlleft) + "," +
                Str(c.ctrltop) + "," + Str(c.tipleft) + "," + Str(c.tiptop);
       },
       "20,68,132,68,264,72"},
      {"condition carries the report id", [&](auto& x) { return cond(x, 9).reportid; }, "salesum"},
      {"keyvalues", [&](auto& x) { return cond(x, 9).keyvalues; }, "1@全部~2@部分~3@无"},
      {"summaries", [](auto& x) { return Str(x.summaries.Count()); }, "2"},
      {"run total and count",
       [](auto& x) {
         return Str(x.summaries.At(0)->sumvalue) + "/" + Str(x.summaries.At(0)->sumtimes);
       },
       Str(1234.5678) + "/3"},
      {"run total with exponent", [](auto& x) { return Str(x.summaries.At(1)->sumvalue * 1e7); },
       Str(1.5)},
      {"chart fields", [](auto& x) { return x.ChartXField() + "/" + x.ChartYField(); }, "d/amt"},
      {"field settings",
       [](auto& x) {
         const auto& f = *x.fieldSets.At(1);
         return f.fieldname + Str(f.dispwidth) + Str(f.visible) + Str(f.sumtype) + f.caption +
                f.tiptext;
       },
       "amt120false4金额合计:"},
      {"relation",
       [](auto& x) {
         const auto& rel = *x.relations.At(0);
         return rel.reporid + "/" + rel.note + "/" + Str(rel.fields.Count()) + "/" +
                rel.fields.At(1)->fieldname + rel.fields.At(1)->paramname +
                rel.fields.At(1)->relatype;
       },
       "saledetail/明细/2/门店shop参数关联"},
      {"extraction definitions kept as read",
       [](auto& x) { return x.extractions.at(0).first + "/" + x.extractions.at(0).second; },
       "d1/区域=1"},
  };
  // Each failing case prints its label, so one run shows every field that differs.
  for (const auto& c : cases) EXPECT_EQ(c.actual(r), c.expected) << c.what;
}

// The reading rules on small texts: by name, not by position or line.
TEST(ReportDefineFile, ReadingRules) {
  // Attribute order does not matter; missing flags of the menus stay true.
  auto r = FromText("<report reportname=\"b\" reportid=\"a\" width=\"7\"></report>",
                    ReportReadStatus::kRead);
  // Attributes are found by name, so reportname written before reportid still lands in the right
  // field.
  EXPECT_EQ(r.reportid, "a");
  EXPECT_EQ(r.reportname, "b");
  EXPECT_EQ(r.width, 7);
  // All three menu flags default to true when they are absent.
  EXPECT_TRUE(r.findvisible && r.batvisible && r.cmdvisible);

  // An empty-element cond_node and a linedef before any relation are ignored;
  // unknown elements and attributes too; a boolean is true only as "true".
  r = FromText(
      "<report reportid=\"a\" custompos=\"TRUE\" other=\"1\">"
      "<linedef fieldname=\"x\" paramname=\"y\" relatype=\"字段关联\"></linedef>"
      "<cond_set><cond_node paraname=\"p\"/><cond_node paraname=\"q\"></cond_node></cond_set>"
      "<unknown a=\"1\"></unknown><reportrelation reporid=\"z\"></reportrelation></report>",
      ReportReadStatus::kRead);
  EXPECT_FALSE(r.custompos);
  ASSERT_EQ(r.conditions.Count(), 1);
  // The self-closing cond_node is dropped, so the only condition is q.
  EXPECT_EQ(r.conditions.At(0)->paraname, "q");
  ASSERT_EQ(r.relations.Count(), 1);
  // The linedef came before the relation and is not attached to it afterwards.
  EXPECT_EQ(r.relations.At(0)->fields.Count(), 0);

  // A double quote inside an unescaped value stays in it.
  r = FromText(
      "<report  reportid=\"a\" reportcaption=\"say \"hi\" now\" reportnote=\"n\"></report>",
      ReportReadStatus::kRead);
  EXPECT_EQ(r.reportcaption, "say \"hi\" now");
  // The next attribute is still read correctly after the embedded quotes.
  EXPECT_EQ(r.reportnote, "n");

  // "&lt;" written by hand in a script reads as "<"; "&" alone and "''" stay;
  // only the marked attributes are unescaped.
  r = FromText("<report script=\"a &lt; b &amp; ''x''\" reportnote=\"&lt;\"></report>",
               ReportReadStatus::kRead);
  // In the script, &lt; became "<" while &amp; stayed. &amp; is not among the escapes the reader
  // decodes, as ReportText's tests also show for "&".
  EXPECT_EQ(r.script, "a < b &amp; ''x''");
  // reportnote is not unescaped, so &lt; stays literal there.
  EXPECT_EQ(r.reportnote, "&lt;");

  // The last end tag decides, in any case.
  FromText("<report reportid=\"a\"></REPORT>", ReportReadStatus::kRead);
  // With no closing tag the status is kUnfinished, but the id and condition read before the end
  // are kept.
  r = FromText("<report reportid=\"a\"><cond_set><cond_node paraname=\"p\"></cond_node></cond_set>",
               ReportReadStatus::kUnfinished);
  EXPECT_EQ(r.reportid, "a");
  EXPECT_EQ(r.conditions.Count(), 1);
}

TEST(ReportDefineFile, BadNumberStopsTheRead) {
  TReportDefine r;
  std::string error;
  EXPECT_EQ(r.FromText("<report reportid=\"a\" width=\"12x\" height=\"3\"></report>", &error),
            ReportReadStatus::kBadNumber);
  // The error quotes the whole failing attribute, name and value.
  EXPECT_NE(error.find("width=\"12x\""), std::string::npos) << error;
  // Attributes read before the bad one are already set when the read stops.
  EXPECT_EQ(r.reportid, "a");
  // A comma as the decimal separator is not a number.
  EXPECT_EQ(
      r.FromText("<report><sum_set><sum_node sumvalue=\"1,5\"></sum_node></sum_set></report>"),
      ReportReadStatus::kBadNumber);
  // Hexadecimal is a number, as in the files of the older programs.
  EXPECT_EQ(r.FromText("<report background=\"$FF00000F\" width=\" -3 \"></report>"),
            ReportReadStatus::kRead);
  // The $ value is read as a 32-bit pattern, so it comes back negative, and the spaces around " -3
  // " are ignored.
  EXPECT_EQ(r.background, -16777201);
  EXPECT_EQ(r.width, -3);
}

TEST(ReportDefineFile, ReloadStartsFresh) {
  TReportDefine r;
  ASSERT_EQ(r.FromText("<report reportid=\"a\" width=\"5\"><reportrelation reporid=\"x\">"
                       "</reportrelation></report>"),
            ReportReadStatus::kRead);
  // A second read starts from defaults: width is 0 again and the old relation is gone.
  ASSERT_EQ(r.FromText("<report reportid=\"b\"></report>"), ReportReadStatus::kRead);
  EXPECT_EQ(r.width, 0);
  EXPECT_EQ(r.relations.Count(), 0);
}

// A report made in memory comes back with the same values, the run-time values
// aside; the extra attributes appear only when they are set.
TEST(ReportDefineFile, NewReportRoundTrips) {
  TReportDefine r;
  r.SetReportId("r1");
  r.reportname = "r1";
  // A script with quotes, <> and both CRLF and bare LF line ends, to exercise escaping on the way
  // out.
  r.script = "select * from t where a<>'\"'\r\nand b>1\nand c=1";
  r.afterscript = "--x\r\ngo";
  r.iscommand = true;
  TReportDetail& c = r.AddCondition();
  c.paraname = "名称";
  c.controltype = "9";
  c.keyvalues = "a@甲~b@乙";
  // currentValue is run-time state and is not written, so the copy read back has it empty.
  c.currentValue = "run time";
  c.yesvalue = "<y>";
  TReportSumInfo& s = r.AddSum();
  s.fieldname = "amt";
  s.sumtype = kSumAverage;
  s.sumvalue = 2.5e20;
  s.sumtimes = 4;
  r.fieldSets.Add({"amt", 80, false, kFooterText, "金额", "共计"});
  TReportRelation& rel = r.relations.Add();
  rel.reporid = "r2";
  rel.fields.Add({"amt", "v", kFieldRelation, "run time"});
  // Optional attributes such as department are left out of the text while they are empty.
  EXPECT_EQ(r.ToText().find("department"), std::string::npos);

  TReportDefine back;
  ASSERT_EQ(back.FromText(r.ToText()), ReportReadStatus::kRead);
  // Writing the copy read back gives the same text, so reading and writing are inverse for this
  // report.
  EXPECT_EQ(back.ToText(), r.ToText());
  EXPECT_EQ(back.script, r.script);
  EXPECT_TRUE(back.iscommand);
  EXPECT_EQ(back.conditions.At(0)->yesvalue, "<y>");
  EXPECT_EQ(back.conditions.At(0)->currentValue, "");
  // 2.5e20 survives the float text form (2.5E20) exactly.
  EXPECT_EQ(back.summaries.At(0)->sumvalue, 2.5e20);
  EXPECT_EQ(back.relations.At(0)->fields.At(0)->value, "");

  r.department = "财务";
  r.conditions.At(0)->basetype = "客户";
  r.summaries.At(0)->dispformat = "#.00";
  ASSERT_EQ(back.FromText(r.ToText()), ReportReadStatus::kRead);
  EXPECT_EQ(back.department, "财务");
  EXPECT_EQ(back.conditions.At(0)->basetype, "客户");
  EXPECT_EQ(back.summaries.At(0)->dispformat, "#.00");
  // department is written after displegend, as the last attribute of the report element.
  EXPECT_NE(r.ToText().find("displegend=\"false\" department=\"财务\">"), std::string::npos);
}

TEST(ReportDefineFile, FailedSaveNamesTheFile) {
  test::TempDir dir;
  TReportDefine r;
  // FileName is set beforehand, so the test can show that a failed save leaves it unchanged.
  r.SetFileName(dir / "kept.xml");
  std::string error;
  // The parent folder does not exist, so the write fails.
  const auto path = dir / "missing" / "r.xml";
  EXPECT_FALSE(r.SaveToFile(path, &error));
  // rfind at position 0 checks that the error starts with the prefix and the path.
  EXPECT_EQ(error.rfind("保存报表文件失败: " + path.string(), 0), 0u) << error;
  EXPECT_EQ(r.FileName(), dir / "kept.xml");
  // The failed save does not create the missing folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(ReportDefineModel, SummaryResults) {
  struct Case {
    int kind;
    std::vector<double> values;
    double expected;
  } cases[] = {
      {kSumCount, {5, 6}, 2}, {kSumTotal, {1.25, 2}, 3.25},       {kSumAverage, {1, 2, 2}, 1.66},
      {kSumAverage, {}, 0},   {kSumAverage, {-1, -2, -2}, -1.66}, {kSumNone, {1}, 0},
      {kSumTip, {1}, 0},
  };
  for (const auto& c : cases) {
    TReportDefine r;
    r.AddSum().fieldname = "f";
    r.summaries.At(0)->sumtype = c.kind;
    r.summaries.At(0)->sumvalue = 99;  // from an earlier result
    // ResetSums clears the earlier result, so the 99 does not leak into the new one.
    r.ResetSums();
    for (double v : c.values) r.AddSumValue("f", v);
    // Values for a field with no summary are ignored, and SumResult for it is 0.
    r.AddSumValue("other", 1000);
    // The average of 1, 2, 2 is 5/3 = 1.666…, cut to two decimals as 1.66. -5/3 gives -1.66, so
    // the cut goes toward zero. A count counts values, not their sum. No values average to 0, and
    // kSumNone and kSumTip give 0.
    EXPECT_DOUBLE_EQ(r.SumResult("f"), c.expected) << "kind " << c.kind;
    EXPECT_EQ(r.SumResult("other"), 0);
  }
}

TEST(ReportDefineModel, CopiesAreDeepAndSwapsStayInside) {
  TReportDefine r;
  TReportDetail& a = r.AddCondition();
  a.paraname = "a";
  TReportDetail& b = r.AddCondition();
  b.paraname = "b";
  TReportDefine copy = r;
  // The copy is deep: changing the copy's first condition leaves a's name in the original.
  copy.conditions.At(0)->paraname = "changed";
  EXPECT_EQ(a.paraname, "a");

  // The swap is refused when one condition belongs to another report.
  EXPECT_FALSE(r.SwapConditions(&a, copy.conditions.At(1)));
  EXPECT_TRUE(r.SwapConditions(&a, &b));
  // The swap moves the objects, not their contents: b's address now comes first, and a keeps its
  // address.
  EXPECT_EQ(r.conditions.At(0), &b);
  EXPECT_EQ(r.ConditionByName("a"), &a);
  // At returns null outside 0 to Count-1, negatives included.
  EXPECT_EQ(r.conditions.At(2), nullptr);
  EXPECT_EQ(r.conditions.At(-1), nullptr);
}

TEST(ReportDefineModel, KeyValuesSplitIntoPairs) {
  TReportDetail c;
  c.keyvalues = "1@全部~bad~2@a@b~@空~3@";
  // Splits on ~ and then at the first @. "bad" has no @ and is dropped, "2@a@b" keeps a@b as its
  // second part, "@空" has an empty first part and "3@" an empty second, so four pairs remain.
  c.ParseKeyValues();
  ASSERT_EQ(c.valuePairs.Count(), 4);
  EXPECT_EQ(c.valuePairs.First(0), "1");
  EXPECT_EQ(c.valuePairs.Second(0), "全部");
  EXPECT_EQ(c.valuePairs.Second(1), "a@b");
  EXPECT_EQ(c.valuePairs.First(2), "");
  EXPECT_EQ(c.valuePairs.Second(3), "");
  // An index out of range gives empty text.
  EXPECT_EQ(c.valuePairs.First(4), "");
  // IndexOfFirst matches on the first part; "2" sits at index 1 because "bad" was dropped.
  EXPECT_EQ(c.valuePairs.IndexOfFirst("2"), 1);
}

}  // namespace
}  // namespace scr
