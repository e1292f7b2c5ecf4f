#pragma once
// The chart of a report result — line, pie or bar, one series — with point marks in
// the style the user picks. The query window's chart page, the union analysis and
// the workbook picture all draw through it.
#include <QChartView>
#include <QImage>
#include <QList>
#include <QStringList>
#include <memory>

#include "workbench/core/ChartData.h"
#include "workbench/core/ChartMarks.h"

class QGraphicsSimpleTextItem;

namespace scr {

class TReportDefine;

class TReportChartView : public QChartView {
  Q_OBJECT

 public:
  explicit TReportChartView(QWidget* parent = nullptr);

  // Removes every series and the title, then draws data; true when a chart was drawn.
  bool Draw(const TChartData& data);
  // The chart of the report's result: the points are prepared off the window's
  // thread, then drawn; Drawn tells whether there was a chart. A later call wins.
  void DrawReport(const TReportDefine& report, std::shared_ptr<const ResultTable> table);
  bool IsDrawn() const { return data_.drawn; }
  const TChartData& Data() const { return data_; }

  // The mark style of the series; a new view starts with percentages.
  void SetMarkStyle(TMarkStyle style);
  TMarkStyle MarkStyle() const { return style_; }
  // The marks as shown, one per point in row order.
  QStringList MarkTexts() const;

  // The chart drawn alone into a picture of size (in logical pixels) at ratio.
  QImage RenderImage(QSize size = QSize(400, 200), qreal ratio = 2.0) const;

 signals:
  void Drawn(bool drawn);

 private:
  bool Show(const TChartData& data);
  void ClearChart();
  void ShowMarks();
  void PlaceMarks();

  TChartData data_;
  int drawings_ = 0;  // DrawReport calls so far; an older preparation is dropped
  TMarkStyle style_ = TMarkStyle::Percent;
  double total_ = 0;
  QList<QGraphicsSimpleTextItem*> marks_;  // line and bar marks; pie slices carry their own
};

}  // namespace scr
