/*
 * Runs one summary over a stream of values. AddValue accumulates into the run total and run count,
 * Result reads them according to sumtype, and Reset clears both before the next run.
 */
#include "workbench/reports/ReportSumInfo.h"

#include <cmath>

namespace scr {

void TReportSumInfo::AddValue(double value) {
  if (sumtype == kSumCount || sumtype == kSumAverage) ++sumtimes;
  if (sumtype == kSumTotal || sumtype == kSumAverage) sumvalue += value;
}

double TReportSumInfo::Result() const {
  switch (sumtype) {
    case kSumCount:
      return sumtimes;
    case kSumTotal:
      return sumvalue;
    case kSumAverage:
      // Example: a total of 10 over 3 values scales to 333.33, truncates to 333 and gives 3.33; a
      // negative average truncates toward zero.
      return sumtimes <= 0 ? 0 : std::trunc(sumvalue / sumtimes * 100) / 100;
    default:
      return 0;
  }
}

void TReportSumInfo::Reset() {
  sumvalue = 0;
  sumtimes = 0;
}

}  // namespace scr
