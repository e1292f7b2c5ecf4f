// A report result in a query window against a real data service, on SQLite and on
// PostgreSQL: its chart drawn after the run, 数据+图表 of what the grid shows, and
// the drill-down from a row into the data explorer with its linked reports.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>

#include "StudioStage.h"
#include "tests/workbench_ui/ModalDriver.h"
#include "tests/workbench_ui/RecordingDesktopFace.h"
#include "tests/workbench_ui/Screenshot.h"
#include "tests/workbench_ui/WorkbookDump.h"
#include "workbench/core/StudioConfig.h"
#include "workbench/core/WorkbenchFolders.h"
#include "workbench/core/WorkbookExport.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/reports/ReportDefineCollection.h"
#include "workbench/ui/AnalysisCommands.h"
#include "workbench/ui/DataExplorerHandler.h"
#include "workbench/ui/FrmDataExplorer.h"
#include "workbench/ui/FrmStudioMain.h"
#include "workbench/ui/LookupPopup.h"
#include "workbench/ui/QueryWindow.h"
#include "workbench/ui/ReportChartView.h"
#include "workbench/ui/ReportConditionDialog.h"
#include "workbench/ui/ReportFramework.h"
#include "workbench/ui/ReportMenus.h"
#include "workbench/ui/ResultGrid.h"

using namespace scr;

namespace {

// The id serves as both reportid and reportname, which is how relations and RunReportItem refer to
// the report.
std::shared_ptr<TReportDefine> Report(const char* id, const char* caption, const char* script) {
  auto r = std::make_shared<TReportDefine>();
  r->reportid = r->reportname = id;
  r->reportcaption = caption;
  r->script = script;
  return r;
}

// Appends a relation that points at the report id in reporid, and returns it so mappings can be
// attached.
TReportRelation& Relation(TReportDefine& report, const char* note, const char* reporid) {
  TReportRelation& relation = report.relations.Add();
  relation.note = note;
  relation.reporid = reporid;
  return relation;
}

// The type says whether the value comes from the row's field or from a report parameter named by
// from. paramname is the linked report's condition that receives the value.
void Mapping(TReportRelation& relation, const char* type, const char* from, const char* to) {
  TReportRelaField& field = relation.fields.Add();
  field.relatype = type;
  field.fieldname = from;
  field.paramname = to;
}

// 客户销售 (a bar chart of 金额 by 客户) drills into 订单明细 by the row's 客户 and
// the report's 年份; two more relations name a missing and a failing report.
void StageReports(const std::filesystem::path& folder) {
  // The folder must exist before the collection saves into it.
  std::filesystem::create_directories(folder);
  TReportDefineCollection reports(folder);
  auto sales = Report("sales", "客户销售",
                      "select 客户, 编号, 金额 from 订单 where 日期 >= ':year' order by 编号");
  sales->charttype = kChartBar;
  sales->linkfield = "客户";
  sales->linkreportid = "detail";
  // The condition's sqlvariant "year" is what fills ':year' in the script, with 2000-01-01 as its
  // value.
  TReportDetail& year = sales->AddCondition();
  year.paraname = "年份";
  year.controltype = "0";
  year.sqlvariant = "year";
  year.paravalue = "2000-01-01";
  TReportSumInfo x;
  x.fieldname = "客户";
  x.chartpos = kChartX;
  sales->AddSum(x);
  TReportSumInfo y;
  y.fieldname = "金额";
  y.sumtype = kSumTotal;
  y.chartpos = kChartY;
  sales->AddSum(y);
  TReportRelation& detail = Relation(*sales, "订单明细", "detail");
  Mapping(detail, kFieldRelation, "客户", "cust");
  Mapping(detail, kParamRelation, "年份", "since");
  // 坏报表 points at a report that exists but queries a missing table. 不存在 points at an id that is
  // never added. The fourth relation maps only the year, so the linked report gets no customer.
  Relation(*sales, "坏报表", "broken");
  Relation(*sales, "不存在", "nosuch");
  Mapping(Relation(*sales, "同年订单", "detail"), kParamRelation, "年份", "since");
  reports.AddReport(sales);

  auto linked = Report("detail", "订单明细",
                       "select 编号, 客户, ':since' as 起始 from 订单 where 客户 = ':cust'");
  // Both conditions allow null, so a relation that supplies only one of them still runs.
  for (const char* name : {"cust", "since"}) {
    TReportDetail& c = linked->AddCondition();
    c.paraname = name;
    c.controltype = "0";
    c.sqlvariant = name;
    c.allownull = true;
  }
  reports.AddReport(linked);
  reports.AddReport(Report("broken", "坏报表", "select * from 没有这张表"));
  std::string error;
  // QVERIFY2 returns only from StageReports on failure; the caller continues with whatever was
  // saved.
  QVERIFY2(reports.SaveReports(&error), error.c_str());
}

}  // namespace

class DataExplorerTest : public QObject {
  Q_OBJECT

  test::StudioStage stage_;
  test::TRecordingDesktopFace desktop_;
  std::unique_ptr<TStudioConfig> config_;
  std::unique_ptr<TFrmStudioMain> window_;

  // The old window is destroyed before the stage restarts, so nothing from the previous data row
  // survives. The inserted order's customer contains an apostrophe, doubled in the SQL, to test
  // quoting through export and drill-down. The spy exists before ConnectTo, so an early
  // ConnectFinished is not missed.
  bool Open(bool postgres) {
    window_.reset();
    desktop_ = test::TRecordingDesktopFace();
    if (!stage_.Start(postgres)) return false;
    if (!stage_.Direct().Execute("insert into 订单 values (4, 'O''Neil 商行', 5, '2024-03-01')"))
      return false;
    TWorkbenchFolders::Instance().SetHome(stage_.Home());
    StageReports(stage_.Home() / "scripts");
    config_ = std::make_unique<TStudioConfig>(stage_.ConfigFile());
    window_ = std::make_unique<TFrmStudioMain>(*config_, &desktop_);
    window_->resize(1000, 700);
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) return false;
    QSignalSpy done(&window_->Handler(), &TStudioHandler::ConnectFinished);
    window_->Handler().ConnectTo("svc");
    // Success needs ConnectFinished with true as its first argument, plus an active query window.
    return done.wait(30000) && done.first().first().toBool() && window_->ActiveWindow();
  }

  bool RunSalesReport() {
    // Registered before RunReportItem, which opens the condition dialog modally. The handler waits
    // up to 30 seconds for the execute button to become enabled.
    test::OnNextModal([](QWidget* modal) {
      auto* dialog = qobject_cast<TReportConditionDialog*>(modal);
      QTRY_VERIFY_WITH_TIMEOUT(dialog->ExecuteButton()->isEnabled(), 30000);
      dialog->ExecuteButton()->click();
    });
    QSignalSpy finished(&window_->ReportMenus(), &TReportMenus::RunFinished);
    window_->ReportMenus().RunReportItem("sales");
    // Checking count first covers a run that finished before wait was entered.
    return finished.count() > 0 || finished.wait(60000);
  }

 private slots:
  // Set once before any main window is built; Open then connects explicitly and waits for
  // ConnectFinished.
  void initTestCase() { qApp->setProperty("scr_no_startup_connect", true); }

  void reportResultChartWorkbookAndDrillDown_data() {
    QTest::addColumn<bool>("postgres");
    QTest::newRow("sqlite") << false;
    QTest::newRow("postgres") << true;
  }
  void reportResultChartWorkbookAndDrillDown() {
    QFETCH(bool, postgres);
    // A stage that marks itself skipped skips this data row; any other failure fails it with the
    // stage's error.
    if (!Open(postgres)) {
      if (stage_.Skipped()) QSKIP(stage_.Error().c_str());
      QFAIL(stage_.Error().c_str());
    }
    TQueryWindow* w = window_->ActiveWindow();
    TAnalysisCommands& analysis = window_->Analysis();

    // 数据+图表 before any result: nothing.
    window_->n_exportChart->trigger();
    // With no result yet, no workbook export starts and no save dialog is offered.
    QVERIFY(!analysis.Workbook().IsRunning());
    QVERIFY(desktop_.lastSaveStart.isEmpty());

    QVERIFY(RunSalesReport());
    QCOMPARE(w->grid->Model()->rowCount(), 4);
    // The chart is drawn off the thread; its page appears when it is.
    QTRY_VERIFY_WITH_TIMEOUT(w->pages->isTabVisible(w->pages->indexOf(w->chartPage)), 10000);
    // The chart has one point for each of the four grid rows.
    QCOMPARE(w->chart->Data().points.size(), 4);
    window_->pmStyle->actions().at(3)->trigger();  // 显示标签百分比
    QCOMPARE(w->chart->MarkStyle(), TMarkStyle::LabelPercent);
    // Screenshots are taken only in the SQLite row.
    if (!postgres) {
      w->pages->setCurrentWidget(w->chartPage);
      test::Screenshot(window_.get(), "analysis-report-chart");
      w->pages->setCurrentWidget(w->resultPage);
    }

    // 数据+图表 writes the rows in the grid's order: sorted by 编号 descending.
    for (int click = 0; click < 2; ++click) {
      // Each sort finishes asynchronously; the spy is created before SortByColumn so SortFinished
      // cannot be missed.
      QSignalSpy sorted(w->grid->Model(), &TResultGridModel::SortFinished);
      w->grid->SortByColumn(1, false);
      QVERIFY(sorted.wait(10000));
    }
    // This spy is reused for the second export later; wait then returns on the next emission.
    QSignalSpy written(&analysis.Workbook(), &TWorkbookExport::Finished);
    const QString file = QString::fromStdString((stage_.Home() / "sales.xlsx").string());
    desktop_.savePicks = {file};
    window_->n_exportChart->trigger();
    QVERIFY(written.wait(30000));
    QVERIFY(written.first().first().toBool());
    // The sheet holds the title in A1, the condition line in A3, the header row at 5 and data from
    // row 6. The descending sort puts order 4 first, so B6 is 4 and A6 is its customer. C10 is
    // 金额's footer sum below rows 6 to 9.
    const QJsonObject dump = test::DumpWorkbook(file);
    QCOMPARE(dump["media"].toInt(), 1);
    const QJsonObject cells = dump["sheets"][0]["cells"].toObject();
    QCOMPARE(cells["A1"].toObject()["value"].toString(), QString("客户销售"));
    QCOMPARE(cells["A3"].toObject()["value"].toString(), QString(" 年份:2000-01-01"));
    QCOMPARE(cells["A5"].toObject()["value"].toString(), QString("客户"));
    QCOMPARE(cells["B6"].toObject()["value"].toDouble(), 4.0);
    QCOMPARE(cells["A6"].toObject()["value"].toString(), QString("O'Neil 商行"));
    QCOMPARE(cells["C10"].toObject()["value"].toDouble(), 5.3);  // 金额's sum

    // A double-click on the row of O'Neil 商行 (now the first) opens the explorer.
    std::atomic<int> notes{0};
    // Counts every diagnostic from the bridge; later checks use the count to show whether a
    // request went out. The guard removes the sink however the test ends, since the sink captures
    // the local counter.
    w->Face()->server->Bridge().SetDiagnosticSink([&notes](std::string_view) { ++notes; });
    const auto unhook =
        qScopeGuard([w] { w->Face()->server->Bridge().SetDiagnosticSink(nullptr); });
    TDataExplorerHandler& explorer = analysis.Explorer();
    QSignalSpy ended(&explorer, &TDataExplorerHandler::RunEnded);
    // Row 0 is the grid's first row after the sort, not the report's first row.
    analysis.DrillDown(w->Face(), 0, false);
    TFrmDataExplorer* form = explorer.Form();
    QVERIFY(form != nullptr);
    QCOMPARE(form->windowTitle(), QString("客户销售-企业数据关联浏览"));
    QCOMPARE(form->size(), QSize(TFrmDataExplorer::kWidth, TFrmDataExplorer::kHeight));
    // The four relations appear in the order they were staged: 订单明细, 坏报表, 不存在, and 同年订单.
    QCOMPARE(form->lstRelations->count(), 4);
    QCOMPARE(form->lstRelations->item(0)->text(), QString(" >>订单明细"));
    // Activation opens the first relation.
    form->activateWindow();
    QVERIFY(ended.wait(30000));
    QCOMPARE(form->PageMain->count(), 1);
    QCOMPARE(form->PageMain->tabText(0), QString("订单明细-数据"));
    auto* page = qobject_cast<TResultGrid*>(form->PageMain->widget(0));
    // The linked report filters on the row's customer, giving one row. Column 2 shows the 年份 value
    // passed as since, and the apostrophe survives the quoting.
    QCOMPARE(page->Model()->rowCount(), 1);
    const auto cell = [page](int column) {
      return page->Model()->data(page->Model()->index(0, column)).toString();
    };
    QCOMPARE(cell(1), QString("O'Neil 商行"));
    QCOMPARE(cell(2), QString("2000-01-01"));
    QVERIFY(form->messagePane->text().isEmpty());

    // An open relation is only shown again: no request goes out.
    const int before = notes.load();
    // The relation's page is already open, so the counter must not move within 200 ms.
    explorer.OpenRelation(0);
    QTest::qWait(200);
    QCOMPARE(notes.load(), before);
    QCOMPARE(form->PageMain->count(), 1);

    // The failing and the missing linked report say so and add no page.
    explorer.OpenRelation(1);
    // The failing report ends a run and puts its error in the message pane. The missing id is
    // reported right away and adds no page.
    QVERIFY(ended.wait(30000));
    QVERIFY2(form->messagePane->text().startsWith("Execute command occur error!"),
             qPrintable(form->messagePane->text()));
    explorer.OpenRelation(2);
    QCOMPARE(form->messagePane->text(), QString("关联报表不存在: nosuch"));
    QCOMPARE(form->PageMain->count(), 1);

    // A closed page runs its report again (Ctrl+W closes the current page).
    QTest::keyClick(form, Qt::Key_W, Qt::ControlModifier);
    QTRY_COMPARE(form->PageMain->count(), 0);
    const int ends = ended.count();
    explorer.OpenRelation(0);
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() > ends, 30000);
    QCOMPARE(form->PageMain->count(), 1);
    QVERIFY(notes.load() > before);
    // A relation without the row's customer: no rows, a page all the same.
    explorer.OpenRelation(3);
    QTRY_COMPARE_WITH_TIMEOUT(form->PageMain->count(), 2, 30000);
    if (!postgres) {
      form->PageMain->setCurrentIndex(0);
      test::Screenshot(form, "analysis-explorer");
    }
    form->close();

    // After a 执行命令 result, 数据+图表 writes the window's packaged result (the
    // report's rows, in their own order), not the row the grid shows.
    w->editor->setPlainText("select 1 as one");
    QSignalSpy commanded(&window_->Handler(), &TStudioHandler::CommandFinished);
    window_->Handler().Execute(TQueryCommand::Execute);
    QVERIFY(commanded.wait(30000));
    QCOMPARE(w->grid->Model()->rowCount(), 1);
    const QString package = QString::fromStdString((stage_.Home() / "package.xlsx").string());
    desktop_.savePicks = {package};
    window_->n_exportChart->trigger();
    QVERIFY(written.wait(30000));
    // The packaged rows keep the report's own ascending order by 编号, so the inserted order 4 lands
    // last, in A9.
    const QJsonObject packaged = test::DumpWorkbook(package)["sheets"][0]["cells"].toObject();
    QCOMPARE(packaged["A5"].toObject()["value"].toString(), QString("客户"));
    QCOMPARE(packaged["A6"].toObject()["value"].toString(), QString("北京分公司"));
    QCOMPARE(packaged["A9"].toObject()["value"].toString(), QString("O'Neil 商行"));
  }
};

QTEST_MAIN(DataExplorerTest)
#include "tst_DataExplorer.moc"
