/*
 * Checks how PrepareChartData turns a result table into chart points, and how MarkText labels a
 * point. Both overloads are covered. One takes the chart type, legend flag and X and Y column
 * names directly. The other reads them from a report's chart type, legend setting and summaries.
 * The shared Cities table holds a repeated label, a null amount and a non-numeric amount, so each
 * test sees how such cells become points.
 */
#include <gtest/gtest.h>

#include "platform/db/FieldType.h"
#include "workbench/core/ChartData.h"
#include "workbench/core/ChartMarks.h"
#include "workbench/reports/ReportDefine.h"

namespace scr {
namespace {

// Four rows. The third row never sets its Amount cell, so it stays null, and the fourth holds "x",
// which is no number.
ResultTable Cities() {
  ResultTable table;
  table.AddColumn({"City", kFtString, 20});
  table.AddColumn({"Amount", kFtFloat, 0});
  const char* rows[][2] = {{"北京", "10"}, {"上海", "30"}, {"广州", nullptr}, {"北京", "x"}};
  for (const auto& row : rows) {
    table.BeginRow();
    table.SetCell(0, row[0]);
    if (row[1]) table.SetCell(1, row[1]);
    table.PostRow();
  }
  return table;
}

// Types 1, 2 and 3 give Line, Pie and Bar, while 0 and 7 give no kind. Names match columns in any
// letter case, and an empty name or an absent column leaves nothing drawn and no points. The
// legend flag passed as true comes back in every case.
TEST(ChartData, PointsFromTheNamedColumns) {
  struct Case {
    int chartType;
    const char* x;
    const char* y;
    TChartKind kind;
    bool drawn;
  } cases[] = {
      {0, "city", "amount", TChartKind::None, false},
      {1, "city", "amount", TChartKind::Line, true},
      {2, "CITY", "Amount", TChartKind::Pie, true},
      {3, "city", "amount", TChartKind::Bar, true},
      {7, "city", "amount", TChartKind::None, false},
      {1, "city", "", TChartKind::Line, false},  // only an X summary
      {3, "", "amount", TChartKind::Bar, false},
      {2, "city", "missing", TChartKind::Pie, false},  // a column the result lacks
  };
  ResultTable table = Cities();
  for (const auto& c : cases) {
    TChartData data = PrepareChartData(c.chartType, true, c.x, c.y, table);
    EXPECT_EQ(data.kind, c.kind) << c.chartType << c.x << c.y;
    EXPECT_EQ(data.drawn, c.drawn) << c.chartType << c.x << c.y;
    EXPECT_TRUE(data.legend);
    if (!c.drawn) {
      EXPECT_TRUE(data.points.isEmpty());
      continue;
    }
    // Each row becomes a point in table order, so four rows give four points even though "北京"
    // appears twice.
    ASSERT_EQ(data.points.size(), 4);
    EXPECT_EQ(data.points[0].label, QString::fromUtf8("北京"));
    EXPECT_EQ(data.points[1].value, 30);
    EXPECT_EQ(data.points[2].value, 0) << "a null counts as 0";
    EXPECT_EQ(data.points[3].value, 0) << "a text that is no number counts as 0";
    EXPECT_EQ(data.points[3].label, data.points[0].label) << "repeated labels stay two points";
  }
}

// Kind and legend come from the report, and the X and Y columns from the summaries marked kChartX
// and kChartY. The name comes from the result column "Amount", not the summary's spelling
// "AMOUNT".
TEST(ChartData, ReportSummariesNameTheAxes) {
  TReportDefine report;
  report.charttype = kChartPie;
  report.displegend = true;
  TReportSumInfo x;
  x.fieldname = "City";
  x.chartpos = kChartX;
  report.AddSum(x);
  TChartData onlyX = PrepareChartData(report, Cities());
  EXPECT_FALSE(onlyX.drawn) << "a report with only an X summary draws no chart";
  TReportSumInfo y;
  y.fieldname = "AMOUNT";
  y.chartpos = kChartY;
  report.AddSum(y);
  TChartData both = PrepareChartData(report, Cities());
  EXPECT_TRUE(both.drawn);
  EXPECT_EQ(both.kind, TChartKind::Pie);
  EXPECT_EQ(both.name, QString("Amount"));
  EXPECT_EQ(both.points.size(), 4);
}

// Five rows over kMaxChartPoints: points stop at the limit and keep the first rows, so the last
// value is kMaxChartPoints - 1. rowCount keeps the full count and Truncated reports the cut.
TEST(ChartData, DrawsTheFirstRowsOfALargeResult) {
  ResultTable table;
  table.AddColumn({"n", kFtInteger, 0});
  table.AddColumn({"v", kFtInteger, 0});
  const size_t rows = size_t(kMaxChartPoints) + 5;
  for (size_t i = 0; i < rows; ++i) {
    table.BeginRow();
    table.SetCell(0, std::to_string(i));
    table.SetCell(1, std::to_string(i));
    table.PostRow();
  }
  TChartData data = PrepareChartData(kChartLine, false, "n", "v", table);
  EXPECT_TRUE(data.drawn);
  EXPECT_EQ(data.points.size(), kMaxChartPoints);
  EXPECT_EQ(data.points.last().value, double(kMaxChartPoints - 1));
  EXPECT_EQ(data.rowCount, rows);
  EXPECT_TRUE(data.Truncated());
  // Four rows stay under the limit, so Truncated is false.
  EXPECT_FALSE(PrepareChartData(kChartLine, false, "city", "amount", Cities()).Truncated());
}

// Tags 0 to 4 give value, percentage, label, label with percentage, and percentage of the total.
// Percentages keep at most two decimals (1 of 3 gives 33.33), a zero total gives 0 %, and an
// unknown tag behaves as tag 1.
TEST(ChartMarks, FiveStyles) {
  const QString bj = QString::fromUtf8("北京");
  struct Case {
    int tag;
    double value;
    double total;
    const char* text;
  } cases[] = {
      {0, 10, 100, "10"},
      {1, 30, 100, "30 %"},
      {2, 60, 100, "北京"},
      {3, 60, 100, "北京 60 %"},
      {4, 10, 100, "10 % of 100"},
      {1, 1, 3, "33.33 %"},
      {1, 2, 3, "66.67 %"},
      {4, 1234.5, 1234.5, "100 % of 1234.5"},
      {1, 5, 0, "0 %"},      // nothing to divide by
      {9, 30, 100, "30 %"},  // unknown tags fall back to percentages
  };
  for (const auto& c : cases)
    EXPECT_EQ(MarkText(MarkStyleFromTag(c.tag), bj, c.value, c.total), QString::fromUtf8(c.text))
        << c.tag << " " << c.value;
}

}  // namespace
}  // namespace scr
