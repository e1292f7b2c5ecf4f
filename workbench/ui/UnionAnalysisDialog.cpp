/*
 * Shows a union analysis run by TUnionAnalysisHandler, with one panel per server and a summary
 * panel. RunUnion closes any earlier window, builds a new one and calls Start, which hands the run
 * to the shared handler and builds the panels. The handler's ServerChanged and SummaryReady
 * signals, plus a 200 ms clock, then update the panels. The toolbar reruns the analysis, switches
 * every panel between grid and chart, restyles the charts, exports through workbook_ or cancels.
 * done() stops the run and the export whenever the window closes.
 */
#include "workbench/ui/UnionAnalysisDialog.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "workbench/core/UnionAnalysisHandler.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/ui/ChartPicture.h"
#include "workbench/ui/GridMenu.h"
#include "workbench/ui/ReportChartView.h"
#include "workbench/ui/ResultGrid.h"
#include "workbench/ui/UnionResultPanel.h"
#include "workbench/ui/WorkbookProgress.h"

namespace scr {

namespace {

using State = TUnionServerRun::State;

// Converts milliseconds to seconds with one decimal, e.g. 1234 ms gives "1.2 秒".
QString Seconds(std::chrono::milliseconds elapsed) {
  return QString::number(double(elapsed.count()) / 1000.0, 'f', 1) + QStringLiteral(" 秒");
}

QString Utf8(const std::string& text) {
  // Passes the byte count explicitly, so the whole string is converted even if it contains a NUL
  // byte.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The window of the last run; a new run closes it.
QPointer<TUnionAnalysisDialog>& ShownWindow() {
  // A QPointer becomes null once the window it points to is deleted, and RunUnion's windows delete
  // themselves on close, so this is null when no window is open.
  static QPointer<TUnionAnalysisDialog> window;
  return window;
}

}  // namespace

TUnionAnalysisDialog::TUnionAnalysisDialog(TUnionAnalysisHandler& handler, TDesktopFace& face,
                                           QWidget* parent)
    : QDialog(parent), handler_(handler), face_(face), workbook_(face) {
  setObjectName("UnionAnalysisDialog");
  setWindowTitle(QStringLiteral("企业数据统一分析"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(960, 680);

  tbMain = new QToolBar(this);
  tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
  btnRerun = tbMain->addAction(QStringLiteral("重新执行"));
  btnRerun->setShortcut(QKeySequence(Qt::Key_F5));
  tbMain->addSeparator();
  btnGrid = tbMain->addAction(QStringLiteral("表格"));
  btnChart = tbMain->addAction(QStringLiteral("图表"));
  pmStyle = new QMenu(this);
  const QStringList styles = MarkStyleCaptions();
  // Each menu entry carries its index as the tag that MarkStyleFromTag turns into a style.
  for (int tag = 0; tag < styles.size(); ++tag)
    connect(pmStyle->addAction(styles[tag]), &QAction::triggered, this,
            [this, tag] { SetMarkStyle(MarkStyleFromTag(tag)); });
  btnStyle = tbMain->addAction(QStringLiteral("显示设置"));
  btnStyle->setMenu(pmStyle);
  pmExport = new QMenu(this);
  n_exportData = pmExport->addAction(QStringLiteral("纯数据"));
  n_exportChart = pmExport->addAction(QStringLiteral("数据+图表"));
  btnExport = tbMain->addAction(QStringLiteral("导出数据"));
  btnExport->setMenu(pmExport);
  tbMain->addSeparator();
  btnCancel = tbMain->addAction(QStringLiteral("取消"));
  // Instant popup makes a click on 显示设置 or 导出数据 open its menu; these two actions have no triggered
  // handler of their own.
  for (QAction* a : {btnStyle, btnExport})
    if (auto* b = qobject_cast<QToolButton*>(tbMain->widgetForAction(a)))
      b->setPopupMode(QToolButton::InstantPopup);
  connect(btnRerun, &QAction::triggered, this, &TUnionAnalysisDialog::Rerun);
  connect(btnGrid, &QAction::triggered, this, [this] { ShowCharts(false); });
  connect(btnChart, &QAction::triggered, this, [this] { ShowCharts(true); });
  connect(n_exportData, &QAction::triggered, this, [this] { Export(false); });
  connect(n_exportChart, &QAction::triggered, this, [this] { Export(true); });
  connect(btnCancel, &QAction::triggered, this, &TUnionAnalysisDialog::CancelRun);

  PageMain = new QTabWidget(this);
  tabSummary = new QWidget;
  summaryProblem = new QLabel(tabSummary);
  summaryProblem->setObjectName("summaryProblem");
  summaryProblem->setStyleSheet("color: #b00000; padding: 6px;");
  summaryProblem->hide();
  auto* summaryLayout = new QVBoxLayout(tabSummary);
  summaryLayout->setContentsMargins(0, 0, 0, 0);
  summaryLayout->addWidget(summaryProblem);
  tabServers = new QWidget;
  auto* scroll = new QScrollArea(tabServers);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* serverList = new QWidget;
  serverLayout_ = new QVBoxLayout(serverList);
  serverLayout_->setContentsMargins(4, 4, 4, 4);
  // The trailing stretch keeps the server panels packed at the top; BuildPanels inserts the panels
  // in front of it.
  serverLayout_->addStretch();
  scroll->setWidget(serverList);
  auto* serversLayout = new QVBoxLayout(tabServers);
  serversLayout->setContentsMargins(0, 0, 0, 0);
  serversLayout->addWidget(scroll);
  PageMain->addTab(tabSummary, QStringLiteral("汇总数据"));
  PageMain->addTab(tabServers, QStringLiteral("分部数据"));

  statusLine = new QLabel(this);
  statusLine->setObjectName("statusLine");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 4);
  layout->addWidget(tbMain);
  layout->addWidget(PageMain, 1);
  layout->addWidget(statusLine);

  gridMenu_ = new TGridMenu(face, this);
  connect(&handler_, &TUnionAnalysisHandler::ServerChanged, this,
          &TUnionAnalysisDialog::ServerChanged);
  connect(&handler_, &TUnionAnalysisHandler::SummaryReady, this,
          &TUnionAnalysisDialog::SummaryReady);
  // Export status text from the workbook goes straight to the status line.
  connect(&workbook_, &TWorkbookExport::Status, statusLine, &QLabel::setText);
  connect(&clock_, &QTimer::timeout, this, &TUnionAnalysisDialog::Tick);
}

TUnionAnalysisDialog::~TUnionAnalysisDialog() = default;

void TUnionAnalysisDialog::RunUnion(QWidget* parent, TDesktopFace& face, const QString& caption,
                                    const std::string& sql, std::shared_ptr<TReportDefine> report,
                                    std::vector<TUnionServer> servers) {
  // Closing the earlier window runs its done(), which cancels the shared handler's run. This
  // happens before the new Start, so the cancel cannot reach the new run.
  if (QPointer<TUnionAnalysisDialog>& shown = ShownWindow()) shown->close();
  auto* dialog = new TUnionAnalysisDialog(TUnionAnalysisHandler::Instance(), face, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  ShownWindow() = dialog;
  dialog->Start(caption, sql, std::move(report), std::move(servers));
  // exec blocks until the window closes, and WA_DeleteOnClose then deletes it, so dialog must not
  // be used after this line.
  dialog->exec();
}

void TUnionAnalysisDialog::Start(const QString& caption, const std::string& sql,
                                 std::shared_ptr<TReportDefine> report,
                                 std::vector<TUnionServer> servers) {
  // report_ is set first because the handler is given *report_ and BuildPanels reads its caption.
  report_ = std::move(report);
  handler_.Start(caption, sql, *report_, std::move(servers));
  BuildPanels();
}

void TUnionAnalysisDialog::Rerun() {
  // Does nothing before Start has supplied a report, or while a workbook is still being written.
  if (!report_ || workbook_.IsRunning()) return;
  handler_.Rerun();
  BuildPanels();
}

void TUnionAnalysisDialog::BuildPanels() {
  // Deleting the old panels also removes them from their layouts. On the first build summaryPanel_
  // is still null, and deleting null does nothing.
  delete summaryPanel_;
  for (TUnionResultPanel* panel : panels_) delete panel;
  panels_.clear();
  statusLine->clear();
  summaryProblem->hide();
  const QString caption = Utf8(report_->reportcaption);
  summaryPanel_ = new TUnionResultPanel(caption + QStringLiteral("-汇总数据"), tabSummary);
  summaryPanel_->grid->View()->setFrameShape(QFrame::NoFrame);
  summaryPanel_->SetState(QStringLiteral("等待各服务器完成..."));
  summaryPanel_->chart->SetMarkStyle(style_);
  gridMenu_->Attach(summaryPanel_->grid);
  // The summary panel goes below the summaryProblem label, which stays in the layout across
  // rebuilds.
  tabSummary->layout()->addWidget(summaryPanel_);
  for (int i = 0; i < handler_.ServerCount(); ++i) {
    const QString name = Utf8(handler_.Server(i).Server().name);
    auto* panel = new TUnionResultPanel(name + "-" + caption);
    panel->setFixedHeight(TUnionResultPanel::kHeight);
    panel->chart->SetMarkStyle(style_);
    gridMenu_->Attach(panel->grid);
    serverLayout_->insertWidget(serverLayout_->count() - 1, panel);
    panels_.push_back(panel);
    // Shows each run's current state at once, including runs that are already finished or failed.
    ServerChanged(i);
  }
  PageMain->setCurrentWidget(tabServers);
  // The clock is started only while some run is unfinished; Tick stops it again.
  if (!handler_.AllFinished()) clock_.start(200);
}

QString TUnionAnalysisDialog::RunningText(int index) const {
  // For example, server "A", caption "销售" and 3.25 s give "处理A-销售...  3.3 秒" (two spaces before
  // the time).
  return QStringLiteral("处理") + Utf8(handler_.Server(index).Server().name) + "-" +
         Utf8(report_->reportcaption) + "...  " + Seconds(handler_.Elapsed(index));
}

void TUnionAnalysisDialog::ServerChanged(int index) {
  // Indexes outside the current panel list are ignored.
  if (index < 0 || size_t(index) >= panels_.size()) return;
  TUnionResultPanel* panel = panels_[size_t(index)];
  const TUnionServerRun& run = handler_.Server(index);
  switch (run.CurrentState()) {
    case State::Waiting:
    case State::Running:
      panel->SetState(RunningText(index));
      return;
    case State::Done:
      // A finished run shows its table and chart, then its row count and elapsed time.
      panel->ShowResult(handler_.ResultOf(index), *report_, run.Chart());
      panel->SetState(QStringLiteral("记录数: %1，用时 %2")
                          .arg(run.Result().RowCount())
                          .arg(Seconds(handler_.Elapsed(index))));
      return;
    case State::Failed:
    case State::Cancelled:
      panel->SetState(Utf8(run.Message()));
      // The red colour stays on this state line until BuildPanels replaces the panel.
      panel->stateLine->setStyleSheet("color: #b00000;");
      return;
  }
}

void TUnionAnalysisDialog::Tick() {
  for (int i = 0; i < int(panels_.size()); ++i)
    if (!handler_.Server(i).IsFinished()) panels_[size_t(i)]->SetState(RunningText(i));
  if (handler_.AllFinished()) clock_.stop();
}

void TUnionAnalysisDialog::SummaryReady() {
  // The clock is stopped here too, since no run is still being timed once the summary is ready.
  clock_.stop();
  for (int i = 0; i < int(panels_.size()); ++i) {
    const QString note = handler_.SummaryNote(i);
    if (note.isEmpty()) continue;
    TUnionResultPanel* panel = panels_[size_t(i)];
    // A note is appended to the text already shown, e.g. "记录数: 12，用时 0.8 秒；" followed by the note.
    panel->SetState(panel->stateLine->text() + QStringLiteral("；") + note);
  }
  if (!handler_.SummaryProblem().isEmpty()) {
    summaryProblem->setText(handler_.SummaryProblem());
    summaryProblem->show();
  }
  if (!handler_.HasSummary()) {
    // When a problem exists, its text is already in summaryProblem, so the panel's state is
    // emptied, which hides its state line.
    summaryPanel_->SetState(handler_.SummaryProblem().isEmpty() ? QStringLiteral("没有汇总数据")
                                                                : QString());
    return;
  }
  summaryPanel_->SetState(QString());
  summaryPanel_->ShowResult(handler_.SummaryShared(), *report_, handler_.SummaryChart());
  PageMain->setCurrentWidget(tabSummary);
}

void TUnionAnalysisDialog::ShowCharts(bool charts) {
  // summaryPanel_ is null until the first BuildPanels.
  if (summaryPanel_) summaryPanel_->ShowChartPage(charts);
  for (TUnionResultPanel* panel : panels_) panel->ShowChartPage(charts);
}

void TUnionAnalysisDialog::SetMarkStyle(TMarkStyle style) {
  // style_ is kept so that panels built later and exported chart pictures use it too.
  style_ = style;
  if (summaryPanel_) summaryPanel_->chart->SetMarkStyle(style);
  for (TUnionResultPanel* panel : panels_) panel->chart->SetMarkStyle(style);
}

void TUnionAnalysisDialog::Export(bool withCharts) {
  if (!report_ || workbook_.IsRunning()) return;
  // The same timestamp goes to every exported sheet.
  const std::string printedAt =
      QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss").toStdString();
  TUnionAnalysisHandler::PictureFn picture;
  if (withCharts)
    picture = [this](int, const TChartData& chart) { return ChartPicturePng(chart, style_); };
  std::vector<TUnionAnalysisHandler::ExportSheet> exported =
      handler_.ExportSheets(printedAt, picture);
  // Nothing is written when there are no sheets, or when the target prompt returns an empty path.
  if (exported.empty()) return;
  const QString target = workbook_.AskTarget(Utf8(report_->reportcaption));
  if (target.isEmpty()) return;
  std::vector<TReportSheet> sheets;
  std::vector<std::shared_ptr<const TExportSource>> sources;
  // The sheets and their sources are split into two parallel vectors in the same order.
  for (auto& sheet : exported) {
    sheets.push_back(std::move(sheet.sheet));
    sources.push_back(std::move(sheet.source));
  }
  // The progress window is shown only if the export actually started.
  if (workbook_.Start(*report_, std::move(sheets), std::move(sources), target))
    TWorkbookProgress::Watch(workbook_, this);
}

void TUnionAnalysisDialog::CancelRun() {
  handler_.Cancel();
}

void TUnionAnalysisDialog::keyPressEvent(QKeyEvent* event) {
  // While runs are still going, Esc cancels them instead of closing. Once all runs are finished,
  // it falls through to QDialog and closes the window.
  if (event->key() == Qt::Key_Escape && !handler_.AllFinished()) {
    CancelRun();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TUnionAnalysisDialog::done(int result) {
  // Every way of closing the window passes through here, so the clock, the runs, the server
  // connections and any workbook export are all stopped first.
  clock_.stop();
  handler_.Cancel();
  handler_.CloseConnections();
  workbook_.Cancel();
  QDialog::done(result);
}

}  // namespace scr
