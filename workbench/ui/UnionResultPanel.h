#pragma once
// One result of the union analysis: a caption strip, the state line of its run and
// the pages 查询结果 (the grid) and 统计图表 (the chart, shown only when drawn).
#include <QFrame>
#include <QLabel>
#include <QTabWidget>
#include <memory>

#include "client/ResultTable.h"
#include "workbench/core/ChartData.h"

class TResultGrid;

namespace scr {

class TReportChartView;
class TReportDefine;

class TUnionResultPanel : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kHeight = 300;
  static constexpr int kCaptionHeight = 30;

  explicit TUnionResultPanel(const QString& caption, QWidget* parent = nullptr);

  void SetState(const QString& text);
  // The grid with the report's display settings, and the chart when one is drawn.
  void ShowResult(std::shared_ptr<const ResultTable> table, const TReportDefine& report,
                  const TChartData& chart);
  // 表格 (false) or 图表 (true); a panel without a chart stays on its grid.
  void ShowChartPage(bool chart);
  bool HasChart() const;

  QLabel* captionStrip;
  QLabel* stateLine;
  QTabWidget* pages;
  TResultGrid* grid;
  TReportChartView* chart;
};

}  // namespace scr
