/*
 * Builds chart data from a result table. The first overload checks the chart type and the X and Y
 * column names, then takes the first kMaxChartPoints rows as label and value points. The second
 * only reads these settings from a TReportDefine. drawn is set only after every check has passed.
 * Each early return leaves it false, with whatever fields were already filled.
 */
#include "workbench/core/ChartData.h"

#include <algorithm>

#include "workbench/reports/ReportDefine.h"

namespace scr {

TChartData PrepareChartData(int chartType, bool legend, const std::string& xField,
                            const std::string& yField, const ResultTable& data) {
  TChartData chart;
  chart.legend = legend;
  // Any type outside 1–3 leaves kind at None.
  if (chartType < 1 || chartType > 3) return chart;
  chart.kind = static_cast<TChartKind>(chartType);
  if (xField.empty() || yField.empty()) return chart;
  auto x = data.FindColumn(xField);
  auto y = data.FindColumn(yField);
  if (!x || !y) return chart;
  const std::string& name = data.Column(*y).name;
  chart.name = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  chart.rowCount = data.RowCount();
  // With 25000 rows, 10000 points are built while rowCount stays 25000, so Truncated() is true.
  const size_t shown = std::min(data.RowCount(), size_t(kMaxChartPoints));
  chart.points.reserve(static_cast<qsizetype>(shown));
  for (size_t row = 0; row < shown; ++row) {
    std::string_view label = data.Text(row, *x);
    chart.points.push_back({QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())),
                            data.Double(row, *y).value_or(0.0)});
  }
  chart.drawn = true;
  return chart;
}

TChartData PrepareChartData(const TReportDefine& report, const ResultTable& data) {
  return PrepareChartData(report.charttype, report.displegend, report.ChartXField(),
                          report.ChartYField(), data);
}

}  // namespace scr
