#pragma once
// One summary of a report: the kind of figure computed over a result column, and
// the column's role in the report's chart.
#include <cstdint>
#include <string>

namespace scr {

// Kinds of a summary (sumtype).
enum SumKind : int { kSumNone = 0, kSumCount = 1, kSumTotal = 2, kSumAverage = 3, kSumTip = 4 };

// Chart roles of a summary's column (chartpos).
enum ChartRole : int { kChartNone = 0, kChartX = 1, kChartY = 2, kChartZ = 3 };

class TReportSumInfo {
 public:
  std::string fieldname;  // result column the summary applies to
  int32_t sumtype = kSumNone;
  std::string dispformat;  // display format typed in the editor (extra attribute)
  std::string caption;     // leading caption
  std::string note;        // remark
  std::string reportid;    // copy of the report id at creation (not stored)
  double sumvalue = 0;     // run total: sum of the values fed since the last reset
  int32_t sumtimes = 0;    // run count: number of values fed since the last reset
  int32_t chartpos = kChartNone;

  // Feeds one value: a count counts it, a sum adds it, an average does both;
  // other kinds ignore it.
  void AddValue(double value);
  // Count: the run count; sum: the run total; average: the run total over the
  // run count truncated (not rounded) to two decimals, 0 without values; other
  // kinds 0.
  double Result() const;
  void Reset();
};

}  // namespace scr
