/*
 * A panel showing one union analysis result: a bold caption, a state line, and a tab page holding
 * a grid and a chart. SetState shows or hides the state line, and ShowResult loads the table and
 * draws the chart. The chart tab is visible only when drawing succeeded, and ShowChartPage relies
 * on that visibility through HasChart.
 */
#include "workbench/ui/UnionResultPanel.h"

#include <QVBoxLayout>

#include "workbench/core/GridLook.h"
#include "workbench/lang/FormTranslator.h"
#include "workbench/ui/ReportChartView.h"
#include "workbench/ui/ResultGrid.h"

namespace scr {

TUnionResultPanel::TUnionResultPanel(const QString& caption, QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  captionStrip = new QLabel(caption, this);
  captionStrip->setObjectName("captionStrip");
  TFormTranslator::MarkRuntimeText(captionStrip);  // the server's title
  captionStrip->setFixedHeight(kCaptionHeight);
  captionStrip->setIndent(8);
  captionStrip->setAutoFillBackground(true);
  captionStrip->setBackgroundRole(QPalette::Button);
  QFont bold = captionStrip->font();
  bold.setBold(true);
  captionStrip->setFont(bold);
  stateLine = new QLabel(this);
  stateLine->setObjectName("stateLine");
  TFormTranslator::MarkRuntimeText(stateLine);
  stateLine->setIndent(8);
  pages = new QTabWidget(this);
  grid = new TResultGrid;
  chart = new TReportChartView;
  pages->addTab(grid, QStringLiteral("查询结果"));
  pages->addTab(chart, QStringLiteral("统计图表"));
  // The chart tab stays hidden until ShowResult draws a chart.
  pages->setTabVisible(1, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(captionStrip);
  layout->addWidget(stateLine);
  layout->addWidget(pages, 1);
}

void TUnionResultPanel::SetState(const QString& text) {
  stateLine->setText(text);
  // Empty text hides the line, so SetState(QString()) frees its space.
  stateLine->setVisible(!text.isEmpty());
}

void TUnionResultPanel::ShowResult(std::shared_ptr<const ResultTable> table,
                                   const TReportDefine& report, const TChartData& data) {
  // The report's look without its font colours; its background on every row.
  const TGridLook look = ResolveGridLook(report, *table, TLookScope::ColumnsAndGrid);
  // The look is computed from *table before the pointer is moved into the grid; after the move,
  // table is empty.
  grid->SetTable(std::move(table));
  grid->ApplyLook(look);
  QPalette palette = grid->View()->palette();
  palette.setColor(QPalette::AlternateBase, palette.color(QPalette::Base));
  grid->View()->setPalette(palette);
  // The chart tab is visible only when Draw reports that a chart was drawn, and each new result
  // opens on the grid.
  pages->setTabVisible(1, chart->Draw(data));
  pages->setCurrentIndex(0);
}

bool TUnionResultPanel::HasChart() const {
  return pages->isTabVisible(1);
}

void TUnionResultPanel::ShowChartPage(bool showChart) {
  // For example, 图表 on a panel whose chart tab is hidden gives index 0, so that panel stays on its
  // grid.
  pages->setCurrentIndex(showChart && HasChart() ? 1 : 0);
}

}  // namespace scr
