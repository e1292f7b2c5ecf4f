// Reports run from the main window against a real data service, on SQLite and on
// PostgreSQL: the menus built from the scripts folder, report items with their
// condition dialogs (drop-down and lookup lists from the database), command items
// that run every statement, the after-script, and the messages of failures.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <memory>
#include <optional>

#include "StageCases.h"
#include "StudioStage.h"
#include "client/XmlQuery.h"
#include "tests/workbench_ui/DialogInput.h"
#include "tests/workbench_ui/ModalDriver.h"
#include "tests/workbench_ui/RecordingDesktopFace.h"
#include "workbench/core/ReportQuery.h"
#include "workbench/core/StudioConfig.h"
#include "workbench/core/WorkbenchFolders.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/reports/ReportDefineCollection.h"
#include "workbench/ui/FrmReport.h"
#include "workbench/ui/FrmStudioMain.h"
#include "workbench/ui/LoginDialog.h"
#include "workbench/ui/LookupPopup.h"
#include "workbench/ui/QueryWindow.h"
#include "workbench/ui/ReportConditionDialog.h"
#include "workbench/ui/ReportFramework.h"
#include "workbench/ui/ReportMenus.h"
#include "workbench/ui/ServerSelectDialog.h"
#include "workbench/ui/UIJunction.h"

using namespace scr;
using test::Fill;
using test::Press;

namespace {

// Category id shared by the 销售 group and the orders report's reporttype; that shared value is what
// files orders under 销售 in the report menu.
constexpr const char* kSales = "20260101120000";

// Builds one condition of a report; every condition made here has allownull set, and paravalue,
// when given, is the value the dialog starts with (开始日期 keeps 2024-01-01 when nothing is typed).
TReportDetail Condition(const char* name, const char* kind, const char* sqlvariant,
                        const char* paravalue = "") {
  TReportDetail c;
  c.paraname = name;
  c.controltype = kind;
  c.sqlvariant = sqlvariant;
  c.paravalue = paravalue;
  c.allownull = true;
  return c;
}

// reportid and reportname both take the id; cmdvisible and batvisible are off, so the report is
// listed on the report menu only, unless a caller turns them on as maintain does.
std::shared_ptr<TReportDefine> Report(const char* id, const char* caption, const char* script) {
  auto r = std::make_shared<TReportDefine>();
  r->reportid = r->reportname = id;
  r->reportcaption = caption;
  r->script = script;
  r->cmdvisible = false;
  r->batvisible = false;
  return r;
}

// The scripts folder of the workbench: a group 销售 holding 订单查询, reports
// without a group, and a command report with an after-script.
void StageReports(const std::filesystem::path& folder) {
  // The collection writes its files into this folder, so the folder must exist before any Save
  // call.
  std::filesystem::create_directories(folder);
  TReportDefineCollection reports(folder);
  TCateGoryInfo& group = reports.categories.Add();
  // The same id as orders->reporttype below, which ties the report to this group.
  group.cateid = kSales;
  group.catename = "销售";
  reports.GroupNames = {"销售"};

  // The sqlvariant "cust" of the 客户 condition is what fills ':cust'; the 开始日期 condition carries no
  // sqlvariant and stands for @varparam@.
  auto orders = Report("orders", "订单查询",
                       "-- 某日以后某客户的订单\r\nselect 编号, 客户, 金额 from 订单\r\n"
                       "where 日期 >= @varparam@ and 客户 = ':cust'\r\norder by 编号");
  orders->reporttype = kSales;
  orders->AddCondition(Condition("开始日期", "2", "", "2024-01-01"));
  TReportDetail& customer = orders->AddCondition(Condition("客户", "4", "cust"));
  // The drop-down of 客户 is filled from this query, so its entries come from the 订单 rows in the
  // database.
  customer.advalueid = "select 客户, 编号 from 订单 order by 编号";
  // Gives column 金额 the footer sum and the header 金额合计, which reportItems checks as the header of
  // column 2.
  orders->fieldSets.Add(TReportFieldSet{"金额", 90, true, kFooterSum, "金额合计", ""});
  reports.AddReport(orders);

  auto byName = Report("byname", "客户代码", "select 代码 from 客户表 where 名称 = ':name'");
  TReportDetail& name = byName->AddCondition(Condition("名称", "5", "name"));
  // valfield and capfield pick the columns of this lookup: 名称 is the value put into :name, and 代码
  // is the column the popup searches.
  name.advalueid = "select 名称, 代码 from 客户表 order by 代码";
  name.valfield = "名称";
  name.capfield = "代码";
  reports.AddReport(byName);

  reports.AddReport(Report("broken", "坏报表", "select * from 没有这张表"));
  reports.AddReport(Report("norows", "只改不查", "update 订单 set 金额 = 1 where 1 = 0"));
  // Its long-running script depends on the database: the test sets it.
  reports.AddReport(Report("slow", "慢报表", "select 1"));

  // Statements are split on "go"; the empty one between the two "go" lines is not sent, so a run
  // reports two successes and then the failing update on 没有这张表.
  auto maintain = Report("maintain", "订单维护",
                         "update 订单 set 金额 = 9 where 编号 = :no\r\ngo\r\ngo\r\n"
                         "select 编号, 金额 from 订单 where 编号 = :no\r\ngo\r\n"
                         "update 没有这张表 set x = 1");
  // Hidden from the report menu and shown on the command menu only, as menusFollowTheReports
  // expects.
  maintain->findvisible = false;
  maintain->cmdvisible = true;
  // Sent only when the command dialog closes, not after each run; commandItemRunsEveryStatement
  // checks 日志 before and after CloseForm.
  maintain->afterscript = "insert into 日志 values ('维护完成')";
  maintain->AddCondition(Condition("编号", "0", "no", "1"));
  reports.AddReport(maintain);

  std::string error;
  // The && stops at the first failing save, so error holds that save's text.
  QVERIFY2(
      reports.SaveReports(&error) && reports.SaveGroups(&error) && reports.SaveGroupNames(&error),
      error.c_str());
}

// Runs act on the condition dialog once its lists are in; previous: the modal
// window open before it.
void WhenDialogReady(std::function<void(TReportConditionDialog*)> act,
                     QWidget* previous = nullptr) {
  // previous lets a dialog that opens on top of another modal window be taken as the next modal
  // window.
  test::OnNextModal(
      [act](QWidget* modal) {
        auto* dialog = qobject_cast<TReportConditionDialog*>(modal);
        QVERIFY(dialog != nullptr);
        // A failed check leaves the dialog: it is closed, so the run ends.
        const auto close = qScopeGuard([dialog] {
          if (dialog->isVisible()) dialog->reject();
        });
        // 执行 is only enabled once the drop-down and lookup lists have arrived from the database;
        // waiting up to 30 s keeps act from touching empty lists.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->ExecuteButton()->isEnabled(), 30000);
        act(dialog);
      },
      previous);
}

// Depth-first search through the submenus; returns the first action whose data equals reportid, or
// nullptr when no item carries it.
QAction* Item(QMenu* menu, const QString& reportid) {
  for (QAction* action : menu->actions()) {
    if (action->menu() != nullptr) {
      if (QAction* found = Item(action->menu(), reportid)) return found;
    } else if (action->data().toString() == reportid) {
      return action;
    }
  }
  return nullptr;
}

// A submenu shows as its caption with its own items in brackets, e.g. the 销售 group holding 订单查询
// gives "销售[订单查询]".
QStringList Captions(QMenu* menu) {
  QStringList captions;
  for (QAction* action : menu->actions())
    captions << (action->menu() ? action->text() + "[" + Captions(action->menu()).join(",") + "]"
                                : action->text());
  return captions;
}

struct Flow {
  // started stays false and the constructor stops early when the stage cannot start; tests use
  // started together with stage.Skipped() to tell a skip from a failure.
  explicit Flow(bool postgres) {
    started = stage.Start(postgres);
    if (!started) return;
    DbConnection& db = stage.Direct();
    // The doubled quote stores the name O'Brien; the byname rows depend on it.
    started = db.Execute("create table 客户表 (名称 varchar(40), 代码 varchar(10))") &&
              db.Execute("insert into 客户表 values ('张三', 'C1'), ('O''Brien', 'C2')") &&
              db.Execute("create table 日志 (内容 varchar(40))");
    // The home is set before the scripts are written under stage.Home(), so the workbench and the
    // staged reports share one folder.
    TWorkbenchFolders::Instance().SetHome(stage.Home());
    StageReports(stage.Home() / "scripts");
  }
  bool Open() {
    // The configuration is read here, so anything appended to the config file has to be written
    // before Open, as twoCommandReportsInARow does.
    config = std::make_unique<TStudioConfig>(stage.ConfigFile());
    window = std::make_unique<TFrmStudioMain>(*config, &desktop);
    window->resize(1000, 700);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return false;
    // The spy is created before ConnectTo so a quick answer is not lost.
    QSignalSpy done(&window->Handler(), &TStudioHandler::ConnectFinished);
    window->Handler().ConnectTo("svc");
    // The first argument of the first ConnectFinished is the success flag; a connected server must
    // also leave an active query window.
    return done.wait(30000) && done.first().first().toBool() && Active() != nullptr;
  }
  TReportMenus& Menus() { return window->ReportMenus(); }
  TQueryWindow* Active() { return window->ActiveWindow(); }
  QString Messages() { return Active()->messages->toPlainText(); }
  // Triggers the item and waits for the end of its run.
  bool RunItem(QMenu* menu, const QString& reportid) {
    QAction* item = Item(menu, reportid);
    if (item == nullptr) return false;
    QSignalSpy finished(&Menus(), &TReportMenus::RunFinished);
    item->trigger();
    // The run can already have finished inside trigger, while the modal dialog's loop was
    // spinning; the count check keeps wait from blocking a full minute then.
    return finished.count() > 0 || finished.wait(60000);
  }
  QString Cell(int row, int column) {
    const TResultGridModel* model = Active()->grid->Model();
    return model->data(model->index(row, column)).toString();
  }
  QString Scalar(const std::string& sql) {
    DbResultSet result;
    if (!stage.Direct().Query(sql, result) || result.Empty()) return QString("<none>");
    return QString::fromStdString(result.Text(0, 0));
  }

  test::StudioStage stage;
  bool started = false;
  // Records the message boxes the workbench shows, in order; tests compare desktop.messages.
  test::TRecordingDesktopFace desktop;
  std::unique_ptr<TStudioConfig> config;
  std::unique_ptr<TFrmStudioMain> window;
};

}  // namespace

class ReportFlows : public QObject {
  Q_OBJECT

 private slots:
  // Set on the application before any main window is built, since each flow connects by itself in
  // Open.
  void initTestCase() { qApp->setProperty("scr_no_startup_connect", true); }

  void menusFollowTheReports_data() { scr::test::StageBackends(); }
  void menusFollowTheReports() {
    STAGE(flow);
    // All five plain reports keep the default findvisible; maintain is missing here because it is
    // hidden from this menu.
    QCOMPARE(Captions(flow.window->pmReports),
             QStringList({"销售[订单查询]", "客户代码", "坏报表", "只改不查", "慢报表"}));
    QCOMPARE(Captions(flow.Menus().CommandMenu()), QStringList({"订单维护"}));
    // No staged report has batvisible on, so the batch menu starts empty.
    QVERIFY(flow.window->pmBatch->actions().isEmpty());
    for (QAction* button : {flow.window->btnRunReport, flow.window->btnCommand,
                            flow.window->btnBatchAnalysis, flow.window->btnReportDefine})
      QVERIFY(button->isVisible());

    // A report changed in memory shows up at the next 刷新.
    TReportDefineCollection& reports = flow.Menus().Framework().Reports();
    // Changes are made to the reports held in memory and take effect only when 刷新 rebuilds the
    // menus.
    reports.FindReport("broken")->batvisible = true;
    reports.FindReport("orders")->findvisible = false;
    flow.window->BtnRefresh->trigger();
    // With orders hidden the 销售 group has no items left and drops out of the menu as well.
    QCOMPARE(Captions(flow.window->pmReports),
             QStringList({"客户代码", "坏报表", "只改不查", "慢报表"}));
    QCOMPARE(Captions(flow.window->pmBatch), QStringList({"坏报表"}));
  }

  // One report item each: the values typed into its dialog, then the first cell of
  // the result or the start of the message on the 消息 page.
  void reportItems_data() {
    QTest::addColumn<bool>("postgres");
    QTest::addColumn<QString>("reportid");
    // Index i is the text for the control whose conditionIndex property is i; an empty string or a
    // missing entry leaves that control as it is.
    QTest::addColumn<QStringList>("typed");  // text per condition, "" leaves it
    QTest::addColumn<QString>("firstCell");
    QTest::addColumn<QString>("message");
    for (const bool postgres : {false, true}) {
      const char* b = postgres ? "postgres/" : "sqlite/";
      // orders: 开始日期 keeps its default, 客户 is picked from the drop-down, and the single row's
      // first column is 2.
      QTest::newRow(QByteArray(b).append("drop-down from the database"))
          << postgres << "orders" << QStringList{"", "上海分公司"} << "2"
          << QStringLiteral("执行命令成功，用时");
      QTest::newRow(QByteArray(b).append("a quote in the value"))
          << postgres << "byname" << QStringList{"O'Brien"} << "C2"
          << QStringLiteral("执行命令成功，用时");
      // An empty firstCell marks a run with no result grid; only the start of the message is
      // compared.
      QTest::newRow(QByteArray(b).append("failing statement"))
          << postgres << "broken" << QStringList{} << ""
          << "Execute command occur error!";
      QTest::newRow(QByteArray(b).append("no select"))
          << postgres << "norows" << QStringList{} << ""
          << QStringLiteral("报表脚本中没有查询语句!");
    }
  }
  void reportItems() {
    QFETCH(QString, reportid);
    QFETCH(QStringList, typed);
    QFETCH(QString, firstCell);
    QFETCH(QString, message);
    STAGE(flow);
    WhenDialogReady([typed](TReportConditionDialog* dialog) {
      // Only controls that carry conditionIndex belong to a condition; labels and other widgets
      // are skipped.
      for (QWidget* control : dialog->ControlArea()->findChildren<QWidget*>()) {
        const QVariant index = control->property("conditionIndex");
        if (!index.isValid() || typed.value(index.toInt()).isEmpty()) continue;
        const QString text = typed.value(index.toInt());
        if (auto* box = qobject_cast<QComboBox*>(control)) {
          // Drop-downs are set by picking the entry whose text matches, not by typing.
          box->setCurrentIndex(box->findText(text));
        } else if (auto* edit = control->findChild<QLineEdit*>();
                   edit || qobject_cast<QLineEdit*>(control)) {
          // A line edit can be the control itself or sit inside a composite control; both are
          // handled.
          QLineEdit* line = edit ? edit : qobject_cast<QLineEdit*>(control);
          // Clearing first replaces the default value instead of appending to it, and keyClicks
          // types as a user would.
          line->clear();
          QTest::keyClicks(line, text);
        }
      }
      dialog->ExecuteButton()->click();
    });
    QVERIFY(flow.RunItem(flow.window->pmReports, reportid));
    QVERIFY2(flow.Messages().startsWith(message), qPrintable(flow.Messages()));
    if (firstCell.isEmpty()) {
      // Page 0 holds the result grid; it stays hidden when no select produced rows.
      QVERIFY(!flow.Active()->pages->isTabVisible(0));
      return;
    }
    QCOMPARE(flow.Active()->grid->Model()->rowCount(), 1);
    QCOMPARE(flow.Cell(0, 0), firstCell);
    // The record count label follows the one-row result.
    QCOMPARE(flow.Active()->recordInfo->text(), QStringLiteral("记录数:1"));
    const QString caption = QString::fromStdString(
        flow.Menus().Framework().Reports().FindReport(reportid.toStdString())->reportcaption);
    // The page title is built as "svc:demo:" followed by the report caption and "-查询".
    QCOMPARE(flow.window->PageCommand->tabText(0),
             QStringLiteral("svc:demo:") + caption + QStringLiteral("-查询"));
    QCOMPARE(flow.Active()->Face()->displaySettings->reportid, reportid.toStdString());
    if (reportid == "orders") {
      QCOMPARE(flow.Active()->grid->Model()->headerData(2, Qt::Horizontal).toString(),
               QStringLiteral("金额合计"));
      // The summary starts with a space and lists name:value for each condition in order, defaults
      // included.
      QCOMPARE(flow.Active()->Face()->conditionSummary,
               QStringLiteral(" 开始日期:2024-01-01 客户:上海分公司"));
    }
  }

  void lookupFromTheDatabase_data() { scr::test::StageBackends(); }
  void lookupFromTheDatabase() {
    STAGE(flow);
    WhenDialogReady([&flow](TReportConditionDialog* dialog) {
      TReportFramework& runner = flow.Menus().Framework();
      // The first junction belongs to the only condition of byname, 名称.
      QWidget* control = runner.Junctions().front()->Control();
      QLineEdit* edit = control->findChild<QLineEdit*>();
      // Return on the lookup field opens the popup; the key goes to the inner line edit when the
      // control wraps one.
      QTest::keyClick(edit ? edit : control, Qt::Key_Return);
      // The popup is filled from the database, so the test waits until it shows both 客户表 rows.
      QTRY_VERIFY_WITH_TIMEOUT(runner.LookupPopup() && runner.LookupPopup()->isVisible() &&
                                   runner.LookupPopup()->Grid()->model()->rowCount() == 2,
                               30000);
      QTableView* grid = runner.LookupPopup()->Grid();
      QTest::keyClicks(grid, "c");  // searches 代码: the first row holds a C
      QCOMPARE(runner.LookupPopup()->SearchText(), QString("C"));
      // Down moves from the 张三 row to the O'Brien row, and Return takes that row's 名称 as the
      // value.
      QTest::keyClick(grid, Qt::Key_Down);
      QTest::keyClick(grid, Qt::Key_Return);
      QCOMPARE(runner.Junctions().front()->Condition().currentValue, std::string("O'Brien"));
      dialog->ExecuteButton()->click();
    });
    QVERIFY(flow.RunItem(flow.window->pmReports, "byname"));
    QCOMPARE(flow.Cell(0, 0), QString("C2"));
  }

  void commandItemRunsEveryStatement_data() { scr::test::StageBackends(); }
  void commandItemRunsEveryStatement() {
    STAGE(flow);
    // maintain is on the command menu only, so it is looked up there rather than in pmReports.
    QAction* item = Item(flow.Menus().CommandMenu(), "maintain");
    QVERIFY(item != nullptr);
    item->trigger();
    TReportFramework& runner = flow.Menus().Framework();
    QTRY_VERIFY_WITH_TIMEOUT(runner.ConditionDialog() && runner.ConditionDialog()->isVisible(),
                             30000);
    TReportConditionDialog* dialog = runner.ConditionDialog();
    // A command dialog is not modal, so the test drives it directly instead of through
    // OnNextModal.
    QVERIFY(!dialog->isModal());

    QSignalSpy finished(&flow.Menus(), &TReportMenus::RunFinished);
    dialog->ExecuteButton()->click();
    // 执行 stays off while the run is going, so a second click cannot start another run.
    QVERIFY(!dialog->ExecuteButton()->isEnabled());  // one run at a time
    QVERIFY(finished.wait(60000));
    QVERIFY(dialog->ExecuteButton()->isEnabled());
    // 9 shows that the first update ran with :no filled in as 1.
    QCOMPARE(flow.Scalar("select 金额 from 订单 where 编号 = 1").toDouble(), 9.0);
    // update and select (the empty statement between the two "go" is not sent),
    // and the failing update's message box.
    const QStringList lines = flow.Messages().split('\n');
    // One line for each successful statement, update and select; the failing update goes to a
    // message box instead of this page.
    QCOMPARE(lines.size(), 2);
    for (const QString& line : lines)
      QVERIFY2(line.startsWith(QStringLiteral("执行命令成功，用时")), qPrintable(line));
    QCOMPARE(flow.desktop.messages.size(), 1);
    QVERIFY(
        flow.desktop.messages.front().startsWith(QStringLiteral("命令执行错误，具体错误信息为: ")));
    // The grid still shows the select's row even though a later statement ran.
    QCOMPARE(flow.Cell(0, 1).toDouble(), 9.0);
    // The editor holds the last select as sent, with :no filled in.
    QCOMPARE(flow.Active()->editor->toPlainText(),
             QStringLiteral("select 编号, 金额 from 订单 where 编号 = 1"));
    QVERIFY(!flow.Active()->pages->isTabVisible(0));  // the last statement was no select

    // Closing the dialog sends the after-script.
    QCOMPARE(flow.Scalar("select count(*) from 日志"), QString("0"));
    // The spy is attached before CloseForm, which starts the after-script.
    QSignalSpy after(&runner, &TReportFramework::AfterScriptDone);
    dialog->CloseForm();
    QVERIFY(after.wait(30000));
    QCOMPARE(flow.Scalar("select 内容 from 日志"), QStringLiteral("维护完成"));
  }

  // Two command dialogs one after the other, each on a window of its own server,
  // while the first one's run is still on its way: that run ends first, then its
  // after-script goes out on its own connection; its end leaves the second
  // dialog's 执行 alone, and a cancel reaches the run it belongs to. Once the
  // second server is disconnected, its dialog's requests answer at once.
  void twoCommandReportsInARow_data() { scr::test::StageBackends(); }
  void twoCommandReportsInARow() {
    // The flow is built by hand here because a second server section has to be appended to the
    // config file before Open reads it.
    QFETCH(bool, postgres);
    Flow flow(postgres);
    if (!flow.started && flow.stage.Skipped()) QSKIP(flow.stage.Error().c_str());
    QVERIFY2(flow.started, flow.stage.Error().c_str());
    test::StudioStage branch;
    // The branch server always runs on SQLite, whatever backend the main flow uses.
    QVERIFY2(branch.Start(false), branch.Error().c_str());
    QVERIFY(branch.Direct().Execute("create table 日志 (内容 varchar(40))"));
    // Binary append writes the \r\n line ends exactly as given; the branch port goes into
    // server_dbName.
    std::ofstream(flow.stage.ConfigFile().toStdString(), std::ios::binary | std::ios::app)
        << "[svc2]\r\nserver_name=127.0.0.1\r\nserver_dbName=" << branch.Port()
        << "\r\nserver_dbUser=alice\r\nserver_dbPwd=s3cret\r\ninstance=demo\r\n";
    QVERIFY(flow.Open());
    QSignalSpy connected(&flow.window->Handler(), &TStudioHandler::ConnectFinished);
    flow.window->Handler().ConnectTo("svc2");
    QVERIFY(connected.wait(30000) && connected.first().first().toBool());
    // Each connected server has its own page, so two pages mean two query windows.
    QCOMPARE(flow.window->PageCommand->count(), 2);

    TReportFramework& runner = flow.Menus().Framework();
    // A count over a very long recursive sequence keeps the second run going until it is
    // cancelled.
    const char* endless =
        "select count(*) from (with recursive c(x) as (select 1 union all select x + 1 from c "
        "where x < 1000000000) select x from c)";
    // A run that ends by itself within seconds: pg_sleep on PostgreSQL, a 3,000,000-step count on
    // SQLite.
    auto first = Report("first", "第一",
                        postgres ? "select pg_sleep(3)"
                                 : "select count(*) from (with recursive c(x) as (select 1 union "
                                   "all select x + 1 from c where x < 3000000) select x from c)");
    first->afterscript = "insert into 日志 values ('第一')";
    auto second = Report("second", "第二", endless);
    second->afterscript = "insert into 日志 values ('第二')";
    runner.Reports().AddReport(first);
    runner.Reports().AddReport(second);

    // What happened, in order, and whether the second dialog could execute then.
    QStringList events;
    QPointer<TReportConditionDialog> dialog2;
    connect(&flow.Menus(), &TReportMenus::RunFinished, this, [&] {
      // "end:enabled" means a run ended while the second dialog could already execute again; a
      // plain "end" means it could not.
      events << (dialog2 && dialog2->ExecuteButton()->isEnabled() ? "end:enabled" : "end");
    });
    connect(&runner, &TReportFramework::AfterScriptDone, this, [&] { events << "after"; });

    flow.window->PageCommand->setCurrentIndex(0);
    const auto face1 = flow.Active()->Face();
    flow.Menus().OpenCommandItem("first");
    QTRY_VERIFY_WITH_TIMEOUT(runner.ConditionDialog() && runner.ConditionDialog()->isVisible(),
                             30000);
    QPointer<TReportConditionDialog> dialog1 = runner.ConditionDialog();
    dialog1->ExecuteButton()->click();
    // The second dialog is only opened once the first run is really under way on the first
    // server's thread.
    QTRY_VERIFY_WITH_TIMEOUT(face1->server->Thread().IsRunning(face1->id), 30000);

    flow.window->PageCommand->setCurrentIndex(1);
    const auto face2 = flow.Active()->Face();
    QVERIFY(face2->server != face1->server);
    flow.Menus().OpenCommandItem("second");
    dialog2 = runner.ConditionDialog();
    QVERIFY(dialog2 != nullptr && dialog2 != dialog1);
    // Opening another command item replaces the first dialog: it is hidden or already deleted,
    // which is why it is watched through QPointer.
    QVERIFY(dialog1.isNull() || !dialog1->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(dialog2->ExecuteButton()->isEnabled(), 30000);
    dialog2->ExecuteButton()->click();
    QVERIFY(!dialog2->ExecuteButton()->isEnabled());

    QTRY_VERIFY2_WITH_TIMEOUT(events.size() >= 2, qPrintable(events.join(',')), 60000);
    // The first run ends while the second dialog's own run keeps its 执行 off, and only then does
    // the first after-script follow.
    QCOMPARE(events, QStringList({"end", "after"}));
    QCOMPARE(flow.Scalar("select count(*) from 日志 where 内容 = '第一'"), QString("1"));
    DbResultSet onBranch;
    QVERIFY(branch.Direct().Query("select count(*) from 日志", onBranch));
    // The branch log is still empty: the second after-script has not run, and the first one did
    // not go to the branch.
    QCOMPARE(onBranch.Text(0, 0), std::string("0"));

    // The second run is the second window's: its cancel ends it.
    QVERIFY(face2->server->Thread().IsRunning(face2->id));
    // Page 1 is current, so the cancel goes to the second window's run.
    flow.window->Handler().CancelActive();
    QTRY_VERIFY_WITH_TIMEOUT(events.size() == 3, 30000);
    QCOMPARE(events.last(), QString("end:enabled"));
    QVERIFY2(flow.Messages().contains(QStringLiteral("命令已取消")), qPrintable(flow.Messages()));
    // Cancelling on the second server leaves the first server's connection untouched.
    QVERIFY(face1->server->Bridge().IsConnected());

    // The second server disconnected: its dialog's requests answer at once.
    flow.window->TvMain->clearSelection();
    flow.window->SelectServer("svc2");
    flow.window->Handler().DisconnectSelected();
    QObject context;
    std::optional<TQueryAnswer> answer;
    // The request goes to the report query of the second dialog, whose server is now disconnected;
    // the answer should arrive within 10 s instead of waiting on a dead connection.
    runner.Query()->Request(TReportRequest::kSelect, "select 1", &context,
                            [&answer](TQueryAnswer& a) { answer = std::move(a); });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
    QCOMPARE(answer->code, int(TXmlQuery::kNotConnected));
  }

  // A command dialog opened in the window that runs the previous one's command:
  // the new dialog waits for that run, whose after-script follows its end.
  void aCommandDialogReplacedInItsOwnWindow_data() { scr::test::StageBackends(); }
  void aCommandDialogReplacedInItsOwnWindow() {
    STAGE(flow);
    TReportFramework& runner = flow.Menus().Framework();
    // The same self-ending run as in twoCommandReportsInARow; postgres here is the current data
    // row's backend.
    auto first = Report("first", "第一",
                        postgres ? "select pg_sleep(3)"
                                 : "select count(*) from (with recursive c(x) as (select 1 union "
                                   "all select x + 1 from c where x < 3000000) select x from c)");
    first->afterscript = "insert into 日志 values ('第一')";
    runner.Reports().AddReport(first);
    const auto face = flow.Active()->Face();
    flow.Menus().OpenCommandItem("first");
    QTRY_VERIFY_WITH_TIMEOUT(runner.ConditionDialog() && runner.ConditionDialog()->isVisible(),
                             30000);
    QPointer<TReportConditionDialog> dialog1 = runner.ConditionDialog();
    QSignalSpy finished(&flow.Menus(), &TReportMenus::RunFinished);
    QSignalSpy after(&runner, &TReportFramework::AfterScriptDone);
    dialog1->ExecuteButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(face->server->Thread().IsRunning(face->id), 30000);

    flow.Menus().OpenCommandItem("maintain");
    TReportConditionDialog* dialog2 = runner.ConditionDialog();
    QVERIFY(dialog2 != dialog1);
    QVERIFY(dialog1.isNull() || !dialog1->isVisible());
    QCOMPARE(after.count(), 0);
    // The window still runs first, so maintain's statements are refused and the status panel says
    // so.
    dialog2->ExecuteButton()->click();  // the window is still busy: nothing is sent
    QCOMPARE(flow.window->pnlRecordInfo->text(),
             QStringLiteral("当前查询窗口的命令正在执行，请稍候再执行!"));
    QVERIFY(dialog2->ExecuteButton()->isEnabled());
    // The after-script may already have finished, so a count of one also passes.
    QVERIFY(after.wait(60000) || after.count() == 1);
    // Only the first run ended; the refused click started no run.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(flow.Scalar("select 内容 from 日志"), QStringLiteral("第一"));
    // The amount is still 0.1 rather than maintain's 9, which shows maintain's update never
    // reached the database.
    QCOMPARE(flow.Scalar("select 金额 from 订单 where 编号 = 1").toDouble(), 0.1);
  }

  // The face of 执行报表: the report is chosen from the list, then runs as its item.
  void faceClickChoosesFromTheList_data() { scr::test::StageBackends(); }
  void faceClickChoosesFromTheList() {
    STAGE(flow);
    test::OnNextModal([](QWidget* list) {
      auto* frm = qobject_cast<TfrmReport*>(list);
      QVERIFY(frm != nullptr);
      for (int row = 0; row < frm->List()->rowCount(); ++row)
        if (frm->List()->item(row, 0)->text() == "byname") frm->List()->selectRow(row);
      // Registered before 选择 is pressed, with the list as the previous modal window, so the
      // condition dialog that opens from it is the one handled.
      WhenDialogReady(
          [](TReportConditionDialog* dialog) {
            QLineEdit* edit = dialog->ControlArea()->findChild<QLineEdit*>();
            // 张三 matches the first 客户表 row, so the result is C1.
            edit->setText(QString::fromUtf8("张三"));
            dialog->ExecuteButton()->click();
          },
          list);
      Press(frm, QStringLiteral("选择(&S)"));
    });
    QSignalSpy finished(&flow.Menus(), &TReportMenus::RunFinished);
    flow.window->btnRunReport->trigger();
    QVERIFY(finished.count() > 0 || finished.wait(60000));
    QCOMPARE(flow.Cell(0, 0), QString("C1"));
  }

  // A report's statement is the window's own request: 取消 ends it and the window
  // can run again.
  void cancelAReportRun_data() { scr::test::StageBackends(); }
  void cancelAReportRun() {
    STAGE(flow);
    TReportDefine& slow = *flow.Menus().Framework().Reports().FindReport("slow");
    // The script is replaced in memory after staging so the run lasts long enough to cancel: 60 s
    // of pg_sleep, or a count of a billion steps on SQLite.
    slow.script = postgres ? "select pg_sleep(60)"
                           : "select count(*) from (with recursive c(x) as (select 1 union all "
                             "select x + 1 from c where x < 1000000000) select x from c)";
    QSignalSpy finished(&flow.Menus(), &TReportMenus::RunFinished);
    WhenDialogReady([](TReportConditionDialog* dialog) { dialog->ExecuteButton()->click(); });
    Item(flow.window->pmReports, "slow")->trigger();
    const auto face = flow.Active()->Face();
    QTRY_VERIFY_WITH_TIMEOUT(face->server->Thread().IsRunning(face->id), 30000);
    // The grid is disabled while its window runs a request.
    QVERIFY(!flow.Active()->grid->isEnabled());
    flow.window->Handler().CancelActive();
    QVERIFY(finished.wait(30000));
    QVERIFY2(flow.Messages().contains(QStringLiteral("命令已取消")), qPrintable(flow.Messages()));
    QVERIFY(flow.Active()->grid->isEnabled());
    // busy must be cleared by the cancel as well, or the window would refuse its next run.
    QVERIFY(!face->busy);
  }

  // The service dropped the connection while the dialog was open: the run
  // connects again, asks for the login and sends the report's statement.
  void aDroppedConnectionAsksForTheLogin_data() { scr::test::StageBackends(); }
  void aDroppedConnectionAsksForTheLogin() {
    STAGE(flow);
    TServerInfo& server = *flow.Active()->Face()->server;
    int logins = 0;
    WhenDialogReady([&server, &logins](TReportConditionDialog* dialog) {
      // The disconnect is posted to the server's own thread, and the check below waits until the
      // bridge reports it.
      server.Thread().Post(0, [&server] { server.Bridge().Disconnect(); });
      QTRY_VERIFY(!server.Bridge().IsConnected());
      // The login handler is registered only after the drop, with the dialog as the previous modal
      // window, so the login is the next modal window opened over it.
      test::OnNextModal(
          [&logins](QWidget* modal) {
            auto* login = qobject_cast<TFrmLogin*>(modal);
            QVERIFY(login != nullptr);
            ++logins;
            login->txtUserName->setText("alice");
            login->txtPassword->setText("s3cret");
            login->accept();
          },
          dialog);
      dialog->ControlArea()->findChild<QLineEdit*>()->setText("O'Brien");
      dialog->ExecuteButton()->click();
    });
    QVERIFY(flow.RunItem(flow.window->pmReports, "byname"));
    // Exactly one login was asked for before the statement went out.
    QCOMPARE(logins, 1);
    QCOMPARE(flow.Cell(0, 0), QString("C2"));
  }

  // 批量分析 needs a server: without one chosen it says so; with one, its
  // connection is kept and the server selection follows.
  void batchItemNeedsAServer_data() {
    QTest::addColumn<bool>("postgres");
    QTest::newRow("sqlite") << false;
  }
  void batchItemNeedsAServer() {
    STAGE(flow);
    flow.window->TvMain->clearSelection();
    // With no server selected the batch item stops at a message and creates no report query.
    flow.Menus().RunBatchItem("broken", QStringLiteral("坏报表"));
    QCOMPARE(flow.desktop.messages, QStringList{QStringLiteral("请先选择一台服务器!")});
    QVERIFY(flow.Menus().Framework().Query() == nullptr);

    flow.window->SelectServer("svc");
    const int connects = flow.Active()->Face()->server->ConnectionCount();
    int asked = 0;
    test::OnNextModal([&asked](QWidget* modal) {
      // Counts the server selection dialog; rejecting it still leaves the batch item holding a
      // query.
      asked += qobject_cast<TServerSelectDialog*>(modal) != nullptr;
      qobject_cast<QDialog*>(modal)->reject();
    });
    flow.Menus().RunBatchItem("broken", QStringLiteral("坏报表"));
    QCOMPARE(asked, 1);
    QVERIFY(flow.Menus().Framework().Query() != nullptr);
    // The selected server's existing connection is reused, so the count does not grow.
    QCOMPARE(flow.Active()->Face()->server->ConnectionCount(), connects);
  }

  // 报表定义 asks for the edit password; 设置报表编辑密码 changes it, and a later
  // save of the configuration keeps the new one.
  void designerBehindThePassword_data() {
    QTest::addColumn<bool>("postgres");
    QTest::newRow("sqlite") << false;
  }
  void designerBehindThePassword() {
    STAGE(flow);
    test::OnNextModal([](QWidget* dialog) {
      // The original password is left empty, as no edit password has been set yet.
      Fill(dialog, "edtOriginal", "");
      Fill(dialog, "edtNew", "pw");
      Fill(dialog, "edtRepeat", "pw");
      Press(dialog, QStringLiteral("确定(&O)"));
    });
    QVERIFY(flow.window->n_reportPassword->isEnabled());
    flow.window->n_reportPassword->trigger();
    QCOMPARE(flow.config->ReportPassword(), QString("pw"));
    QVERIFY(flow.config->Save());
    // A fresh TStudioConfig reads the saved file, which shows the new password was written out.
    QCOMPARE(TStudioConfig(flow.stage.ConfigFile()).ReportPassword(), QString("pw"));

    int listed = 0;
    test::OnNextModal([](QWidget* dialog) {
      Fill(dialog, "edtPassword", "wrong");
      Press(dialog, QStringLiteral("确定(&O)"));
    });
    flow.window->btnReportDefine->trigger();
    // A wrong password shows a message and opens no list.
    QCOMPARE(flow.desktop.messages, QStringList{QStringLiteral("您输入的密码不正确!")});

    // The list closes: the menus follow what changed meanwhile.
    flow.Menus().Framework().Reports().FindReport("broken")->findvisible = false;
    test::OnNextModal([&listed](QWidget* dialog) {
      Fill(dialog, "edtPassword", "pw");
      // The list opens on top of the password dialog, so it is registered with that dialog as the
      // previous modal window.
      test::OnNextModal(
          [&listed](QWidget* list) {
            listed += qobject_cast<TfrmReport*>(list) != nullptr;
            list->close();
          },
          dialog);
      Press(dialog, QStringLiteral("确定(&O)"));
    });
    flow.window->btnReportDefine->trigger();
    QCOMPARE(listed, 1);
    // broken was hidden while the list was open, and closing the list rebuilt the menu without it.
    QVERIFY(Item(flow.window->pmReports, "broken") == nullptr);
  }
};

QTEST_MAIN(ReportFlows)
#include "tst_report_flows.moc"
