/*
 * Wires the analysis commands of the main window. A double click in a query window's grid drills
 * into the linked report for that row. The export-chart action writes the active window's packaged
 * result to a workbook through TWorkbookExport, adding the chart picture when one is shown.
 * Windows are watched when they become the current tab, and each grid view is connected once,
 * marked by a property. The explorer is created on first use.
 */
#include "workbench/ui/AnalysisCommands.h"

#include <QDateTime>

#include "workbench/core/ServerReportQuery.h"
#include "workbench/core/WorkbookExport.h"
#include "workbench/reports/RelationValues.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/reports/TableExportSource.h"
#include "workbench/ui/ChartPicture.h"
#include "workbench/ui/DataExplorerHandler.h"
#include "workbench/ui/FrmStudioMain.h"
#include "workbench/ui/LookupPopup.h"
#include "workbench/ui/QueryWindow.h"
#include "workbench/ui/ReportChartView.h"
#include "workbench/ui/ReportConditionDialog.h"
#include "workbench/ui/ReportFramework.h"
#include "workbench/ui/ReportMenus.h"
#include "workbench/ui/WorkbookProgress.h"

namespace scr {

namespace {
// This dynamic property name marks a grid view whose double click is already connected.
constexpr const char* kWatched = "scrDrillDown";
}

TAnalysisCommands::TAnalysisCommands(TFrmStudioMain& window, TReportMenus& menus)
    : QObject(&window),
      window_(window),
      menus_(menus),
      workbook_(std::make_unique<TWorkbookExport>(window.Desktop())) {
  window.n_exportChart->setEnabled(true);
  connect(window.n_exportChart, &QAction::triggered, this, &TAnalysisCommands::ExportDataAndChart);
  connect(workbook_.get(), &TWorkbookExport::Status, &window, &TFrmStudioMain::SetStatus);
  // Every query window is the current tab when it opens.
  connect(window.PageCommand, &QTabWidget::currentChanged, this, [this] {
    if (TQueryWindow* w = window_.ActiveWindow()) Watch(w);
  });
}

TAnalysisCommands::~TAnalysisCommands() = default;

TDataExplorerHandler& TAnalysisCommands::Explorer() {
  // The explorer is created on the first drill-down and reused afterwards.
  if (explorer_ == nullptr)
    explorer_ = new TDataExplorerHandler(menus_.Framework(), window_.Desktop(), &window_);
  return *explorer_;
}

void TAnalysisCommands::Watch(TQueryWindow* w) {
  QTableView* view = w->grid->View();
  // Without the mark, a window that became current again would get a second handler and drill down
  // twice per double click.
  if (view->property(kWatched).toBool()) return;
  view->setProperty(kWatched, true);
  connect(view, &QTableView::doubleClicked, this,
          [this, w](const QModelIndex& index) { DrillDown(w->Face(), index.row()); });
}

void TAnalysisCommands::DrillDown(const Face& face, int gridRow, bool modal) {
  TQueryWindow* w = window_.WindowOf(face);
  const TShownReport* shown = face ? face->ShownReport() : nullptr;
  if (w == nullptr || shown == nullptr || !window_.Handler().ServerReady(face)) return;
  const TReportDefine& report = *shown->report;
  if (report.linkfield.empty() || report.linkreportid.empty()) return;
  // The grid row is checked against the model and mapped to the table's row, since the grid's
  // order need not be the table's.
  if (gridRow < 0 || gridRow >= w->grid->Model()->rowCount()) return;
  const size_t row = w->grid->Model()->TableRow(gridRow);
  // Only the server is copied into the factory, so each relation query is built from it later.
  auto server = face->server;
  Explorer().ShowRelations(
      shown->report, RelationValues(report, *shown->table, row),
      [server] { return std::make_shared<TServerReportQuery>(server); }, modal);
}

void TAnalysisCommands::ExportDataAndChart() {
  TQueryWindow* w = window_.ActiveWindow();
  // Nothing happens without an instance text or while an earlier export still runs.
  if (w == nullptr || window_.InstanceText().trimmed().isEmpty() || workbook_->IsRunning()) return;
  // The window's packaged result, whatever the grid shows now (a 执行命令 result,
  // for instance); nothing when the window has none.
  const std::shared_ptr<const ResultTable> table = w->Face()->packageSet;
  if (table == nullptr) return;
  const TResultGridModel& model = *w->grid->Model();
  std::vector<size_t> rows;
  // Rows follow the grid's order only when the grid shows this very table; otherwise every table
  // row goes out in table order.
  if (model.Table() == table) {
    rows.resize(static_cast<size_t>(model.rowCount()));  // in the grid's order
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = model.TableRow(int(i));
  } else {
    rows.resize(table->RowCount());
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = i;
  }
  auto source =
      std::make_shared<TTableExportSource>(table, std::vector<TExportColumn>{}, std::move(rows));

  // A report's result is laid out after that report; any other result gets the
  // tab's caption as its title and no condition line or summary row.
  const TShownReport& run = w->Face()->shownReport;
  // The report layout applies only when the report's table is this packaged table.
  const TShownReport* shown = run.report && run.table == table ? &run : nullptr;
  static const TReportDefine kNoReport;
  const TReportDefine& report = shown ? *shown->report : kNoReport;
  const int tab = window_.PageCommand->indexOf(w);
  const QString title =
      shown ? QString::fromStdString(report.reportcaption) : window_.PageCommand->tabText(tab);
  // The picture is added only when the chart page is visible and the chart has been drawn.
  const bool chartShown = w->pages->isTabVisible(w->pages->indexOf(w->chartPage));
  TReportSheet sheet;
  sheet.name = title.toStdString();
  sheet.title = title.toStdString();
  sheet.printedAt = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss").toStdString();
  sheet.condition = shown ? w->Face()->conditionSummary.toStdString() : std::string();
  sheet.data = source.get();
  if (chartShown && w->chart->IsDrawn())
    sheet.picture = ChartPicturePng(w->chart->Data(), w->chart->MarkStyle());

  // An empty target ends the command without exporting.
  const QString target = workbook_->AskTarget(title);
  if (target.isEmpty()) return;
  // Progress is watched only when the export has started.
  if (workbook_->Start(report, {sheet}, {source}, target))
    TWorkbookProgress::Watch(*workbook_, &window_);
}

}  // namespace scr
