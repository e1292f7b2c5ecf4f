// The union analysis window against real data services: the server list of
// config.ini, a panel per ticked server filling in as each answers, 取消 by Esc,
// the summary and its chart, the commands of the toolbar and the two exports.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/workbench_ui/RecordingDesktopFace.h"
#include "tests/workbench_ui/Screenshot.h"
#include "tests/workbench_ui/UnionBranches.h"
#include "tests/workbench_ui/WorkbookDump.h"
#include "workbench/core/StudioConfig.h"
#include "workbench/core/UnionAnalysisHandler.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/ui/BatchAnalysis.h"
#include "workbench/ui/LookupPopup.h"
#include "workbench/ui/ReportChartView.h"
#include "workbench/ui/ReportConditionDialog.h"
#include "workbench/ui/ReportFramework.h"
#include "workbench/ui/ResultGrid.h"
#include "workbench/ui/ServerSelectDialog.h"
#include "workbench/ui/UnionAnalysisDialog.h"
#include "workbench/ui/UnionResultPanel.h"

using namespace scr;
using State = TUnionServerRun::State;

class UnionAnalysisDialogTest : public QObject {
  Q_OBJECT

  static void Tick(TServerSelectDialog& select, const QString& id) {
    for (int i = 0; i < select.ListServer->count(); ++i)
      if (select.ListServer->item(i)->text() == id)
        select.ListServer->item(i)->setCheckState(Qt::Checked);
  }

  static void AddServer(TStudioConfig& config, const TUnionServer& server) {
    TServerSettings settings;
    settings.name = QString::fromStdString(server.host);
    settings.port = QString::fromStdString(server.port);
    settings.instance = QString::fromStdString(server.instance);
    config.WriteServer(QString::fromStdString(server.name), settings);
  }

  std::unique_ptr<test::UnionBranches> branches_;
  QTemporaryDir dir_;

 private slots:
  void initTestCase() {
    branches_ = std::make_unique<test::UnionBranches>();
    if (!branches_->Start()) {
      if (branches_->Skipped()) QSKIP(branches_->Error().c_str());
      QFAIL(branches_->Error().c_str());
    }
  }

  void listsTheConfiguredServersAndRunsTheTickedOnes() {
    // Five configured servers; the one on the PostgreSQL port is not ticked.
    TStudioConfig config(dir_.filePath("config.ini"));
    TUnionServer unticked = branches_->Postgres();
    unticked.name = "杭州分部";
    for (const TUnionServer& server : {branches_->Sqlite(), branches_->ClosedPort(),
                                       branches_->Silent(), unticked, branches_->Postgres()})
      AddServer(config, server);
    test::TRecordingDesktopFace desktop;
    TServerSelectDialog select;
    QWidget window;
    TBatchAnalysis batch(config, desktop, select, &window);
    batch.ListServers();
    QCOMPARE(select.ListServer->count(), 5);
    for (const char* id : {"北京分部", "广州分部", "深圳分部", "上海分部"})
      Tick(select, QString::fromUtf8(id));
    batch.ListServers();  // listing again keeps the ticks
    const std::vector<TUnionServer> servers = batch.TickedServers();
    QCOMPARE(servers.size(), size_t(4));
    QCOMPARE(servers[0].name, branches_->Sqlite().name);
    QCOMPARE(servers[0].port, branches_->Sqlite().port);
    QCOMPARE(servers[0].instance, std::string(" branch "));
    QCOMPARE(servers[3].name, branches_->Postgres().name);

    TUnionAnalysisHandler handler;
    handler.SetTimeOut(20000);
    TUnionAnalysisDialog dialog(handler, desktop);
    QSignalSpy summaries(&handler, &TUnionAnalysisHandler::SummaryReady);
    dialog.Start("销售汇总", "select city, amount, rate from sales order by amount",
                 test::UnionBranches::SalesReport("city"), servers);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("企业数据统一分析"));
    const auto& panels = dialog.ServerPanels();
    QCOMPARE(panels.size(), size_t(4));
    QCOMPARE(panels[0]->captionStrip->text(), QString("北京分部-销售汇总"));
    QCOMPARE(panels[0]->height(), TUnionResultPanel::kHeight);
    QCOMPARE(panels[0]->captionStrip->height(), TUnionResultPanel::kCaptionHeight);
    QCOMPARE(dialog.SummaryPanel()->captionStrip->text(), QString("销售汇总-汇总数据"));

    // The branches show their rows while the silent server still works.
    QVERIFY(QTest::qWaitFor(
        [&] {
          return panels[0]->HasChart() && panels[3]->HasChart() && handler.Server(1).IsFinished();
        },
        30000));
    QCOMPARE(panels[0]->grid->Model()->rowCount(), 2);
    QCOMPARE(panels[3]->grid->Model()->rowCount(), 2);
    QCOMPARE(panels[1]->stateLine->text(), QString("连接服务器失败！"));
    QVERIFY(panels[2]->stateLine->text().startsWith("处理深圳分部-销售汇总..."));
    QVERIFY(!panels[1]->HasChart());
    QCOMPARE(summaries.count(), 0);
    QCOMPARE(dialog.PageMain->currentWidget(), dialog.tabServers);
    test::Screenshot(&dialog, "analysis-union-running");

    // Esc cancels the silent one; the window stays and the summary follows.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(summaries.wait(10000) || summaries.count() == 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(panels[2]->stateLine->text(), QString("已取消"));
    QCOMPARE(dialog.PageMain->currentWidget(), dialog.tabSummary);
    TUnionResultPanel* summary = dialog.SummaryPanel();
    QCOMPARE(summary->grid->Model()->rowCount(), 3);
    QVERIFY(summary->HasChart());
    QCOMPARE(summary->pages->currentIndex(), 0);
    test::Screenshot(&dialog, "analysis-union-summary");

    // 图表 and 表格 switch every result that has a chart; failed panels keep their grid.
    dialog.btnChart->trigger();
    QCOMPARE(summary->pages->currentIndex(), 1);
    QCOMPARE(panels[0]->pages->currentIndex(), 1);
    QCOMPARE(panels[1]->pages->currentIndex(), 0);
    dialog.pmStyle->actions().at(0)->trigger();  // 显示值(1234)
    QCOMPARE(summary->chart->MarkTexts(), QStringList({"15", "30", "60"}));
    QCOMPARE(panels[3]->chart->MarkStyle(), TMarkStyle::Value);
    dialog.PageMain->setCurrentWidget(dialog.tabServers);
    test::Screenshot(&dialog, "analysis-union-servers");
    dialog.btnGrid->trigger();
    QCOMPARE(panels[0]->pages->currentIndex(), 0);

    // 纯数据, then 数据+图表: one workbook each, summary first, then the branches.
    QSignalSpy written(&dialog.Workbook(), &TWorkbookExport::Finished);
    for (const bool withCharts : {false, true}) {
      const QString file = dir_.filePath(withCharts ? "charts.xlsx" : "data.xlsx");
      desktop.savePicks = {file};
      (withCharts ? dialog.n_exportChart : dialog.n_exportData)->trigger();
      QVERIFY(written.wait(30000));
      QVERIFY(written.last().at(0).toBool());
      const QJsonObject dump = test::DumpWorkbook(file);
      QCOMPARE(dump["media"].toInt(), withCharts ? 3 : 0);
      QStringList names;
      for (const auto& sheet : dump["sheets"].toArray())
        names << sheet.toObject()["name"].toString();
      QCOMPARE(names, QStringList({"汇总数据", "北京分部", "上海分部"}));
    }
    QCOMPARE(desktop.opened.size(), 2);
    // A long export showed its window-modal progress window, which goes once the event
    // loop runs; then the dialog is active again, as the desktop makes it when the
    // progress window closes, and F5 (a shortcut of the active window) reaches it.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    // 重新执行 (F5): the same servers and SQL, no conditions, the same summary.
    const int before = summaries.count();
    QTest::keyClick(&dialog, Qt::Key_F5);
    QCOMPARE(dialog.ServerPanels().size(), size_t(4));
    QVERIFY(QTest::qWaitFor(
        [&] { return handler.Server(0).IsFinished() && handler.Server(3).IsFinished(); }, 30000));
    dialog.CancelRun();
    QVERIFY(QTest::qWaitFor([&] { return summaries.count() > before; }, 10000));
    QCOMPARE(dialog.SummaryPanel()->grid->Model()->rowCount(), 3);
    dialog.close();
  }

  void batchItemNeedsTheRunnersConnection() {
    TStudioConfig config(dir_.filePath("config.ini"));
    test::TRecordingDesktopFace desktop;
    TServerSelectDialog select;
    TBatchAnalysis batch(config, desktop, select, nullptr);
    TReportFramework runner(desktop, dir_.filePath("scripts").toStdString());
    batch.Run(false, runner, "销售汇总", "r1");
    QCOMPARE(desktop.messages, QStringList{"服务器连接失败!"});
    QVERIFY(!select.isVisible());
  }

  void cleanupTestCase() { branches_.reset(); }
};

QTEST_MAIN(UnionAnalysisDialogTest)
#include "tst_UnionAnalysisDialog.moc"
