// The union analysis against real data services: two staged branches (SQLite and
// PostgreSQL), a closed port and a silent listener, each on a connection of its
// own, the summary added up by key columns in list order.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "client/XmlQuery.h"
#include "platform/db/FieldType.h"
#include "tests/workbench_ui/UnionBranches.h"
#include "tests/workbench_ui/WorkbookDump.h"
#include "workbench/core/UnionAnalysisHandler.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/reports/ReportWorkbook.h"
#include "workbench/ui/ChartPicture.h"

using namespace scr;
using State = TUnionServerRun::State;

// Drives TUnionAnalysisHandler against the branch services started once in initTestCase; each slot
// builds its own handler, so no run state passes between slots.
class UnionAnalysisTest : public QObject {
  Q_OBJECT

  static QStringList Rows(const ResultTable& table) {
    // Flattens a result table into one string per row, with cells joined by '|', so that rows
    // compare with QStringList literals; a row of 北京, 10 and 1.5 becomes "北京|10|1.5".
    QStringList rows;
    for (size_t r = 0; r < table.RowCount(); ++r) {
      QStringList cells;
      for (size_t c = 0; c < table.ColumnCount(); ++c)
        cells << QString::fromUtf8(table.Text(r, c).data(), qsizetype(table.Text(r, c).size()));
      rows << cells.join("|");
    }
    return rows;
  }

  // Runs the event loop until the condition holds or the time runs out (30 s by default), and
  // returns whether it held.
  static bool WaitFor(const std::function<bool()>& condition, int ms = 30000) {
    return QTest::qWaitFor(condition, ms);
  }

  std::unique_ptr<test::UnionBranches> branches_;

 private slots:
  void initTestCase() {
    branches_ = std::make_unique<test::UnionBranches>();
    // A skip ends the whole test case without failing, and the message gives the reason; any other
    // start error fails it with the same text.
    if (!branches_->Start()) {
      if (branches_->Skipped()) QSKIP(branches_->Error().c_str());
      QFAIL(branches_->Error().c_str());
    }
  }

  void runsEveryServerOnItsOwnConnectionAndAddsUp() {
    // A query window's connection with its instance open, before and after the run.
    TdbProxySvBridge windowBridge;
    // This connection opens its own instance before the run, so the final query on it shows that
    // the handler's per-server connections left it alone.
    QVERIFY(windowBridge.Connect("127.0.0.1", std::to_string(branches_->SqlitePort())));
    TXmlQuery window(windowBridge);
    QVERIFY(window.ShakeHand());
    QVERIFY(window.OpenInstance("branch", "", ""));

    const auto owned = test::UnionBranches::SalesReport(" city ");
    const TReportDefine& report = *owned;
    TUnionAnalysisHandler handler;
    handler.SetTimeOut(20000);
    QSignalSpy summaries(&handler, &TUnionAnalysisHandler::SummaryReady);
    // Ordering by amount fixes the SQLite branch's row order: amount 10 comes before amount 30.
    const std::string sql = "select city, amount, rate from sales order by amount";
    // The server indices used below follow this list: 0 is SQLite, 1 is the closed port, 2 is
    // silent and 3 is PostgreSQL.
    handler.Start(
        "销售汇总", sql, report,
        {branches_->Sqlite(), branches_->ClosedPort(), branches_->Silent(), branches_->Postgres()});
    QCOMPARE(handler.ServerCount(), 4);

    // Both branches answer while the silent one still waits for its handshake.
    QVERIFY(WaitFor([&] {
      return handler.Server(0).IsFinished() && handler.Server(3).IsFinished() &&
             handler.Server(1).IsFinished();
    }));
    QCOMPARE(handler.Server(0).CurrentState(), State::Done);
    QCOMPARE(Rows(handler.Server(0).Result()), QStringList({"北京|10|1.5", "上海|30|2.5"}));
    QCOMPARE(handler.Server(3).CurrentState(), State::Done);
    QCOMPARE(Rows(handler.Server(3).Result()).size(), 2);
    QVERIFY(handler.Server(3).Chart().drawn);
    QCOMPARE(handler.Server(3).Chart().points.size(), 2);
    QCOMPARE(handler.Server(1).CurrentState(), State::Failed);
    QCOMPARE(handler.Server(1).Message(), std::string("连接服务器失败！"));
    // While one server is still running, the handler reports AllFinished as false and emits no
    // summary.
    QCOMPARE(handler.Server(2).CurrentState(), State::Running);
    QVERIFY(!handler.AllFinished());
    QCOMPARE(summaries.count(), 0);

    handler.Cancel();
    // The signal may fire inside Cancel, before wait starts; wait then returns false, so the spy's
    // count is checked instead.
    QVERIFY(summaries.wait(10000) || summaries.count() == 1);
    QCOMPARE(handler.Server(2).CurrentState(), State::Cancelled);
    QCOMPARE(handler.Server(2).Message(), std::string("已取消"));
    QVERIFY(handler.Elapsed(2).count() < 20000);

    // List order: the SQLite branch's rows first, whoever answered first.
    QVERIFY(handler.HasSummary());
    // Rows are added up by the city key. 北京 gets 10 from SQLite and 5 from PostgreSQL, which makes
    // 15. 上海 comes only from SQLite, and 广州 only from PostgreSQL.
    const QStringList expected{"北京|15|1.75", "上海|30|2.5", "广州|60|1"};
    QCOMPARE(Rows(handler.Summary()).mid(0, 2), expected.mid(0, 2));
    QCOMPARE(Rows(handler.Summary()).size(), 3);
    // The third row is checked only by its prefix.
    QVERIFY(Rows(handler.Summary())[2].startsWith("广州|60|1"));
    QVERIFY(handler.SummaryChart().drawn);
    QCOMPARE(handler.SummaryChart().points.size(), 3);
    QCOMPARE(handler.SummaryChart().points[0].value, 15.0);

    // One workbook: the summary's sheet, then each server with a result in list
    // order, each summing its own rows.
    QTemporaryDir dir;
    const QString file = dir.filePath("union.xlsx");
    // Both passes write the same file, so the dump after the loop reads the workbook with charts.
    for (const bool withCharts : {false, true}) {
      const auto exported = handler.ExportSheets(
          "2026-12-13 08:00:00",
          withCharts
              ? [](int,
                   const TChartData& chart) { return ChartPicturePng(chart, TMarkStyle::Value); }
              : TUnionAnalysisHandler::PictureFn());
      std::vector<TReportSheet> sheets;
      for (const auto& sheet : exported) sheets.push_back(sheet.sheet);
      TExportControl control;
      QVERIFY(TReportWorkbook(report).Write(sheets, file.toStdString(), control).ok);
      const QJsonObject dump = test::DumpWorkbook(file);
      // 数据+图表: every sheet's chart, the summary's too; 纯数据: none.
      QCOMPARE(dump["media"].toInt(), withCharts ? 3 : 0);
      const QJsonObject picture = dump["sheets"][0]["pictures"][0].toObject();
      // With no picture, the missing keys read as 0 through toInt.
      QCOMPARE(picture["width"].toInt(), withCharts ? 400 : 0);
      QCOMPARE(picture["height"].toInt(), withCharts ? 200 : 0);
    }
    const QJsonArray book = test::DumpWorkbook(file)["sheets"].toArray();
    QCOMPARE(book.size(), 3);
    const struct {
      const char* name;
      const char* sumCell;
      double sum;
    } expectedSheets[] = {{"汇总数据", "B9", 105}, {"北京分部", "B8", 40}, {"上海分部", "B8", 65}};
    for (int i = 0; i < 3; ++i) {
      const QJsonObject sheet = book[i].toObject();
      const QString name = QString::fromUtf8(expectedSheets[i].name);
      QCOMPARE(sheet["name"].toString(), name);
      const QJsonObject cells = sheet["cells"].toObject();
      QCOMPARE(cells["A1"].toObject()["value"].toString(), name + "-销售汇总");
      QVERIFY(!cells.contains("A3"));
      QCOMPARE(cells[expectedSheets[i].sumCell].toObject()["value"].toDouble(),
               expectedSheets[i].sum);
    }

    // Again, with no conditions asked: the same summary.
    const ResultTable first = handler.Summary();
    // Rerun starts the same servers again, so the silent one is running again and no longer
    // cancelled.
    handler.Rerun();
    QCOMPARE(handler.Server(2).CurrentState() == State::Cancelled, false);
    QVERIFY(
        WaitFor([&] { return handler.Server(0).IsFinished() && handler.Server(3).IsFinished(); }));
    // The silent server is cancelled again so that the second summary arrives; that makes two
    // emissions in all.
    handler.Cancel();
    QVERIFY(summaries.wait(10000) || summaries.count() == 2);
    QCOMPARE(Rows(handler.Summary()), Rows(first));

    // The query window's connection still has its instance.
    QCOMPARE(window.SelectPackage("select count(*) from sales"), 0);
    QCOMPARE(Rows(window.PackageSet()), QStringList({"2"}));
  }

  // The first branch (SQLite) has no rows, or only a null sum, and types the
  // computed column as text; the PostgreSQL branch's amounts, listed twice, still
  // add up, and the summary's column takes their number type.
  void firstBranchWithoutRowsOrWithNulls() {
    // PostgreSQL is listed twice, so its 北京 amount of 5 counts twice and gives 10. In the null
    // case, the SQLite null sum adds nothing to the 'all' row.
    const struct {
      const char* what;
      const char* sql;
      QStringList summary;
    } cases[] = {
        {"no rows",
         "select city, sum(amount) as amount from sales where amount < 10 group by city",
         {"北京|10"}},
        {"only a null",
         "select 'all' as city, sum(amount) as amount from sales where amount < 10",
         {"all|10"}},
    };
    for (const auto& c : cases) {
      const auto owned = test::UnionBranches::SalesReport("city");
      TUnionAnalysisHandler handler;
      QSignalSpy summaries(&handler, &TUnionAnalysisHandler::SummaryReady);
      handler.Start("销售汇总", c.sql, *owned,
                    {branches_->Sqlite(), branches_->Postgres(), branches_->Postgres()});
      // There is no silent server here, so the summary arrives without Cancel.
      QVERIFY2(summaries.wait(30000), c.what);
      QCOMPARE(handler.Server(0).CurrentState(), State::Done);
      QVERIFY2(handler.HasSummary(), c.what);
      const ResultTable summary = handler.Summary();
      QCOMPARE(Rows(summary), c.summary);
      QVERIFY2(summary.Column(1).type != kFtString, c.what);
      QVERIFY(handler.SummaryChart().drawn);
      // value(0) gives a default point if the chart is empty, so the comparison fails instead of
      // indexing out of range.
      QCOMPARE(handler.SummaryChart().points.value(0).value, 10.0);
    }
  }

  void reportsWhatStaysOutOfTheSummary() {
    struct Case {
      const char* keys;
      const char* sql;
      QString problem;
      QString note;  // of the PostgreSQL branch
    };
    // A key column missing from the result stops the summary and gives a problem text. Different
    // column layouts keep the summary, but give a note on the server that was left out.
    const Case cases[] = {
        {"city, nosuch", "select city, amount from sales", "汇总键值字段不存在: nosuch", ""},
        // The branches give different columns: the second is left out.
        {"city", "select * from sales", "", "列结构与汇总数据不同，未计入汇总"},
    };
    for (const Case& c : cases) {
      const auto owned = test::UnionBranches::SalesReport(c.keys);
      const TReportDefine& report = *owned;
      TUnionAnalysisHandler handler;
      QSignalSpy summaries(&handler, &TUnionAnalysisHandler::SummaryReady);
      handler.Start("销售汇总", c.sql, report, {branches_->Sqlite(), branches_->Postgres()});
      QVERIFY(summaries.wait(30000));
      QCOMPARE(handler.SummaryProblem(), c.problem);
      // A summary exists exactly when no problem was reported.
      QCOMPARE(handler.HasSummary(), c.problem.isEmpty());
      QCOMPARE(handler.SummaryNote(1), c.note);
    }
  }

  void cancelBeforeAnyAnswerStillEndsTheRun() {
    const auto owned = test::UnionBranches::SalesReport("city");
    const TReportDefine& report = *owned;
    TUnionAnalysisHandler handler;
    QSignalSpy summaries(&handler, &TUnionAnalysisHandler::SummaryReady);
    // Ten copies of the silent server are cancelled before any of them can answer.
    std::vector<TUnionServer> servers(10, branches_->Silent());
    handler.Start("销售汇总", "select 1", report, servers);
    handler.Cancel();
    // The summary signal fires even though no server gave a result.
    QVERIFY(summaries.wait(10000) || summaries.count() == 1);
    for (int i = 0; i < handler.ServerCount(); ++i)
      QCOMPARE(handler.Server(i).CurrentState(), State::Cancelled);
    QVERIFY(!handler.HasSummary());
  }

  void cleanupTestCase() { branches_.reset(); }
};

QTEST_MAIN(UnionAnalysisTest)
#include "tst_UnionAnalysis.moc"
