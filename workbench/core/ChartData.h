#pragma once
// What a report's chart shows, prepared from a result off the window's thread: the
// kind of chart and one point per row, labelled with the X column's text and valued
// with the Y column read as a number.
#include <QString>
#include <QVector>
#include <string>

#include "client/ResultTable.h"

namespace scr {

enum class TChartKind { None = 0, Line = 1, Pie = 2, Bar = 3 };

// More points than a chart can show readably; the rest of the rows are left out.
constexpr qsizetype kMaxChartPoints = 10000;

struct TChartPoint {
  QString label;
  double value = 0;
};

struct TChartData {
  TChartKind kind = TChartKind::None;
  bool legend = false;
  QString name;                 // the Y column's name, shown in the legend
  QVector<TChartPoint> points;  // at most kMaxChartPoints, from the first row on
  size_t rowCount = 0;          // rows of the result, drawn or not
  // False when nothing is to be drawn: no chart kind, an X or Y column not named, or
  // named but missing from the result.
  bool drawn = false;

  bool Truncated() const { return rowCount > size_t(points.size()); }
};

// chartType: the report's charttype (0 none, 1 line, 2 pie, 3 bar; others none).
// xField, yField: column names, compared without letter case. A null or a text
// that is no number counts as 0.
TChartData PrepareChartData(int chartType, bool legend, const std::string& xField,
                            const std::string& yField, const ResultTable& data);

class TReportDefine;
// The chart of a report's result: its charttype, displegend and the fields its
// summaries mark as X and Y.
TChartData PrepareChartData(const TReportDefine& report, const ResultTable& data);

}  // namespace scr
