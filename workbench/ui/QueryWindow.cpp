/*
 * Builds one query tab: an SQL editor above a tab widget of result, message and chart pages in a
 * vertical splitter, with a status strip below. The strip holds the record info and a progress
 * pane made of a text, a bar and a cancel button. At first only the message page shows; the chart
 * page follows the chart's Drawn signal. Page maps a page index to its widget, and ShowProgress
 * writes elapsed time, bytes and rate into the pane.
 */
#include "workbench/ui/QueryWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QSplitter>
#include <QVBoxLayout>

#include "workbench/ui/ReportChartView.h"
#include "workbench/ui/SqlHighlighter.h"

TQueryWindow::TQueryWindow(std::shared_ptr<TExecuteFace> face, QWidget* parent)
    : QWidget(parent), face_(std::move(face)) {
  editor = new QPlainTextEdit;
  editor->setObjectName("editor");
  editor->setFrameShape(QFrame::NoFrame);
  editor->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  editor->setFont(mono);
  // The highlighter attaches to the editor's document; no pointer to it is kept here.
  new TSqlHighlighter(editor->document());

  pages = new QTabWidget;
  pages->setObjectName("pages");
  resultPage = new QWidget;
  grid = new TResultGrid(resultPage);
  auto* resultLayout = new QVBoxLayout(resultPage);
  resultLayout->setContentsMargins(0, 0, 0, 0);
  resultLayout->addWidget(grid);
  messagePage = new QWidget;
  messages = new QPlainTextEdit(messagePage);
  messages->setObjectName("messages");
  messages->setReadOnly(true);
  auto* messageLayout = new QVBoxLayout(messagePage);
  messageLayout->setContentsMargins(0, 0, 0, 0);
  messageLayout->addWidget(messages);
  chartPage = new QWidget;
  chart = new scr::TReportChartView(chartPage);
  auto* chartLayout = new QVBoxLayout(chartPage);
  chartLayout->setContentsMargins(0, 0, 0, 0);
  chartLayout->addWidget(chart);
  pages->addTab(resultPage, QStringLiteral("结果"));
  pages->addTab(messagePage, QStringLiteral("消息"));
  pages->addTab(chartPage, QStringLiteral("图表"));
  // Indices follow the addTab order and match Page: 0 results, 1 messages, 2 chart.
  pages->setTabVisible(0, false);
  pages->setTabVisible(2, false);
  pages->setCurrentIndex(1);
  // A report run draws its chart off the thread; the page shows only a drawn chart.
  connect(chart, &scr::TReportChartView::Drawn, this,
          [this](bool drawn) { pages->setTabVisible(pages->indexOf(chartPage), drawn); });

  auto* splitter = new QSplitter(Qt::Vertical);
  splitter->setHandleWidth(4);
  splitter->addWidget(editor);
  splitter->addWidget(pages);
  // Extra height goes to the editor; the pages start at 219 pixels under an editor of 300.
  splitter->setStretchFactor(0, 1);
  splitter->setSizes({300, 219});

  recordInfo = new QLabel;
  recordInfo->setObjectName("recordInfo");
  progressPane = new QWidget;
  progressText = new QLabel(progressPane);
  progressText->setObjectName("progressText");
  progressBar = new QProgressBar(progressPane);
  progressBar->setObjectName("progressBar");
  progressBar->setFixedWidth(160);
  progressBar->setTextVisible(false);
  btnCancel = new QPushButton(QStringLiteral("取消"), progressPane);
  btnCancel->setObjectName("btnCancel");
  auto* progressLayout = new QHBoxLayout(progressPane);
  progressLayout->setContentsMargins(0, 0, 0, 0);
  progressLayout->addWidget(progressText);
  progressLayout->addWidget(progressBar);
  progressLayout->addWidget(btnCancel);
  progressPane->hide();
  // The cancel button re-emits CancelRequested; the tab does not cancel anything itself.
  connect(btnCancel, &QPushButton::clicked, this, &TQueryWindow::CancelRequested);
  auto* status = new QWidget;
  status->setFixedHeight(25);
  auto* statusLayout = new QHBoxLayout(status);
  statusLayout->setContentsMargins(4, 0, 4, 0);
  statusLayout->addWidget(recordInfo, 1);
  statusLayout->addWidget(progressPane);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(splitter, 1);
  layout->addWidget(status);
}

QWidget* TQueryWindow::Page(int which) const {
  switch (which) {
    case 0:
      return resultPage;
    case 1:
      return messagePage;
    default:
      // Any index other than 0 or 1 gives the chart page.
      return chartPage;
  }
}

void TQueryWindow::ShowProgress(bool visible, qint64 elapsedMs, qint64 bytes, qint64 total,
                                bool sending) {
  progressPane->setVisible(visible);
  // A hidden pane skips all formatting.
  if (!visible) return;
  const QLocale locale;
  QString text = QStringLiteral("已用时 ") + QString::number(elapsedMs / 1000.0, 'f', 1) +
                 QStringLiteral(" 秒, ") +
                 (sending ? QStringLiteral("已发送 ") : QStringLiteral("已接收 ")) +
                 locale.formattedDataSize(bytes);
  if (total > 0) text += " / " + locale.formattedDataSize(total);
  // The rate needs a non-zero time to divide by. Example: 1048576 bytes in 2500 ms gives 419430
  // bytes per second, formatted by the locale.
  if (elapsedMs > 0 && bytes > 0)
    text += ", " + locale.formattedDataSize(bytes * 1000 / elapsedMs) + "/s";
  progressText->setText(text);
  // A known total fills the bar; otherwise it only shows that work goes on.
  if (total > 0) {
    progressBar->setRange(0, 1000);
    // Example: 300 of 1200 bytes gives 250 of 1000. Capping at total keeps the bar at 1000 when
    // more bytes arrive than expected.
    progressBar->setValue(static_cast<int>(std::min<qint64>(bytes, total) * 1000 / total));
  } else {
    // A range of 0 to 0 makes the bar a busy indicator.
    progressBar->setRange(0, 0);
  }
}
