// The database buttons of the instance dialog on real databases: a SQLite file (made
// on request), a fresh PostgreSQL database and a fresh MariaDB database behind an
// ODBC data source of the user's odbc.ini; connection test, document tables,
// scheme rows, failure reasons, and a connect that never gets an answer.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "ManagerFixture.h"
#include "manager/core/DbWorker.h"
#include "manager/core/QBFramework.h"
#include "manager/core/ServiceCtrl.h"
#include "manager/core/SlnDialogHandler.h"
#include "manager/ui/InstanceDialog.h"
#include "manager/ui/SlnDialog.h"
#include "platform/TcpSocket.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbResultSet.h"
#include "platform/db/odbc/OdbcDataSources.h"
#include "service/DocIdCreator.h"
#include "tests/support/TestMariaDbDatabase.h"
#include "tests/support/TestPgDatabase.h"

using namespace scr;
using namespace scr::test;

namespace {

// Builds one instance dialog in New mode on a fresh service tree, with a framework whose service
// control is a fake and a prompt recorder that captures every message box; members are built in
// declaration order, so the tree exists before the framework takes its paths.
struct DialogHarness {
  ServiceTree tree;
  ScriptedView view;
  std::unique_ptr<TQBFramework> framework;
  TInstance instance;
  std::unique_ptr<TInstanceDialog> dialog;
  PromptRecorder prompts;

  DialogHarness() {
    auto state = std::make_shared<FakeServiceState>();
    framework =
        std::make_unique<TQBFramework>(tree.ServicePath(), std::make_unique<TServiceCtrl>([state] {
                                         return std::make_unique<FakeServiceControl>(state);
                                       }),
                                       view, tree.Bin());
    // A short connect time-out keeps the tests against unanswering servers quick.
    framework->Database().SetConnectTimeout(3);
    // Setting the instance's folder to the tree's instances folder makes relative SQLite names
    // such as docs.db resolve inside it.
    instance.folder = tree.Instances();
    dialog = std::make_unique<TInstanceDialog>(instance, DialogMode::kNew, *framework);
  }
  void Set(int kind, const std::string& server, const std::string& database,
           const std::string& user = {}, const std::string& password = {}) {
    // Starts from the dialog's current fields, so only the name, kind and connection data change;
    // every call names the instance "i".
    InstanceFields f = dialog->Fields();
    f.name = "i";
    f.kind = kind;
    f.server = QString::fromStdString(server);
    f.database = QString::fromStdString(database);
    f.user = QString::fromStdString(user);
    f.password = QString::fromStdString(password);
    dialog->SetFields(f);
  }
  // Presses a button and waits for its message.
  QString Press(void (TInstanceDialog::*button)()) {
    // Counting the messages before the press lets the wait notice a new message even when its text
    // matches an earlier one.
    const qsizetype before = prompts.messages.size();
    (dialog.get()->*button)();
    if (!QTest::qWaitFor([&] { return prompts.messages.size() > before; }, 20000)) return "<none>";
    return prompts.messages.back();
  }
};

}  // namespace

class DatabaseTest : public QObject {
  Q_OBJECT
 private slots:
  void sqliteFileIsCreatedOnlyOnYes();
  void failureReasons();
  void postgresTablesAndSchemeRows();
  void mariadbDataSourceTablesAndIds();
  void connectWithoutAnswerStaysLiveAndCancels();
  void confirmedSchemesReachTheDatabase();
};

void DatabaseTest::sqliteFileIsCreatedOnlyOnYes() {
  DialogHarness h;
  h.Set(kDbSqlite, "", "docs.db");
  // The first question, whether to create the missing file, is answered no; later questions fall
  // back to yes.
  h.prompts.answers = {false};
  h.dialog->btnConnectDBClick();
  QCOMPARE(h.prompts.questions, QStringList{QStringLiteral("数据库文件不存在，是否创建？")});
  QVERIFY(!h.dialog->Busy());
  QVERIFY(!fs::exists(h.tree.Instances() / "docs.db"));
  // The administrator as root on the folder of the service's user: the file made for
  // the service stays writable by it.
  constexpr uid_t kService = 65534;
  const bool root = ::geteuid() == 0;
  // As root, the instances folder is handed to uid 65534, so the check below can see that the
  // created file gets that owner.
  if (root) QCOMPARE(::chown(h.tree.Instances().c_str(), kService, kService), 0);

  // This second press is answered yes by default, so the file is created and the connection
  // succeeds.
  QCOMPARE(h.Press(&TInstanceDialog::btnConnectDBClick), QStringLiteral("连接数据库成功!"));
  QVERIFY(fs::exists(h.tree.Instances() / "docs.db"));
  struct stat st {};
  QCOMPARE(::stat((h.tree.Instances() / "docs.db").c_str(), &st), 0);
  if (root) QCOMPARE(st.st_uid, kService);
  QCOMPARE(h.Press(&TInstanceDialog::btnCreateDBTablesClick), QStringLiteral("创建表信息成功!"));
  QCOMPARE(h.Press(&TInstanceDialog::btnCreateDBTablesClick),
           QStringLiteral("数据库档案表已经创建!"));
  // The two questions are the refused one and the accepted one; creating the tables asks nothing.
  QCOMPARE(h.prompts.questions.size(), 2);  // asked once more for the test, not for the tables
}

void DatabaseTest::failureReasons() {
  DialogHarness h;
  // A folder that does not exist makes the SQLite open fail, and the message must name the path.
  h.Set(kDbSqlite, "", "/no/such/folder/x.db");
  QString message = h.Press(&TInstanceDialog::btnConnectDBClick);
  QVERIFY2(message.startsWith(QStringLiteral("连接数据库失败!\n")), qPrintable(message));
  QVERIFY(message.contains(QStringLiteral("/no/such/folder/x.db")));

  // The tables button connects first, so a database name that does not exist makes it report the
  // connection failure, with the name in the reason.
  h.Set(kDbPostgres, PgSettings::Host() + ":" + PgSettings::Port(), "scr_no_such_database_xyz",
        PgSettings::User(), PgSettings::Password());
  message = h.Press(&TInstanceDialog::btnCreateDBTablesClick);
  QVERIFY2(message.startsWith(QStringLiteral("连接数据库失败!\n")), qPrintable(message));
  QVERIFY2(message.contains(QStringLiteral("scr_no_such_database_xyz")), qPrintable(message));

  // Kinds without a connection: the test does nothing, the tables button says why.
  h.Set(5, "", "x");
  // Kind 5 is the kind list's entry with an empty caption; for it the connect button shows nothing
  // and leaves the dialog idle.
  const qsizetype before = h.prompts.messages.size();
  h.dialog->btnConnectDBClick();
  QVERIFY(!h.dialog->Busy());
  QCOMPARE(h.prompts.messages.size(), before);
  h.dialog->btnCreateDBTablesClick();
  QCOMPARE(h.prompts.messages.back(), QStringLiteral("连接数据库失败!"));
}

void DatabaseTest::postgresTablesAndSchemeRows() {
  TestPgDatabase db("scr_mgr");
  if (!db.Create()) {
    // When the PostgreSQL database cannot be created, the test is skipped if the support class
    // says so and fails otherwise.
    if (db.ShouldSkip()) QSKIP(db.Error().c_str());
    QFAIL(db.Error().c_str());
  }
  DialogHarness h;
  h.Set(kDbPostgres, TestPgDatabase::Server(), db.Name(), PgSettings::User(),
        PgSettings::Password());
  QCOMPARE(h.Press(&TInstanceDialog::btnConnectDBClick), QStringLiteral("连接数据库成功!"));
  QCOMPARE(h.Press(&TInstanceDialog::btnCreateDBTablesClick), QStringLiteral("创建表信息成功!"));
  QCOMPARE(h.Press(&TInstanceDialog::btnCreateDBTablesClick),
           QStringLiteral("数据库档案表已经创建!"));
  // The tables are checked through a direct connection, separate from the dialog's worker.
  QVERIFY(TDocIdCreator(db.Direct(), kDbPostgres).TablesExist());

  // Scheme rows: without the tables the write fails with the database's reason.
  TSln sln;
  sln.slnId = "s1";
  sln.mainTabId = "t1";
  TTab& tab = sln.AddTab();
  tab.tabId = "t1";
  tab.tableName = "orders";
  tab.parentTabId = "root";
  tab.commandText = "select * from orders where note = 'it''s'";
  DbJob job;
  job.kind = DbJob::kWriteSln;
  job.dbKind = kDbPostgres;
  job.server = TestPgDatabase::Server();
  job.database = db.Name();
  job.user = PgSettings::User();
  job.password = PgSettings::Password();
  // The job carries its own copy of the scheme, made by the handler's Copy.
  job.sln = TSlnDialogHandler::Copy(sln);
  TDbWorker& worker = h.framework->Database();
  QSignalSpy finished(&worker, &TDbWorker::finished);
  worker.Submit(job);
  QVERIFY(finished.wait(20000));
  // Argument 1 of finished is the success flag and argument 2 the message; this write fails
  // because SF_SLN and SF_SLN_LST do not exist yet.
  QCOMPARE(finished.last().at(1).toBool(), false);
  QVERIFY(
      finished.last().at(2).toString().startsWith(QStringLiteral("更新查询方案到数据库失败!\n")));

  // Creates the two scheme tables by hand, so the next submission of the same job can succeed.
  QVERIFY(db.Direct().Execute(
      "create table SF_SLN (SF_SLN_ID varchar(40), MAIN_TAB_ID varchar(40), NOTE varchar(200))"));
  QVERIFY(db.Direct().Execute(
      "create table SF_SLN_LST (SF_SLN_ID varchar(40), SF_SLNLST_ID varchar(40), TABLENAME "
      "varchar(100), P_SLNLST_ID varchar(40), CMD_TEXT text, NOTE varchar(200), SF_TAB_ID "
      "varchar(40))"));
  worker.Submit(job);
  QVERIFY(finished.wait(20000));
  QCOMPARE(finished.last().at(1).toBool(), true);
  // After this second successful write, exactly one row for s1 may exist.
  worker.Submit(job);  // written again: the rows are replaced, not added
  QVERIFY(finished.wait(20000));
  DbResultSet rows;
  QVERIFY(db.Direct().Query("select CMD_TEXT from SF_SLN_LST where SF_SLN_ID = 's1'", rows));
  QCOMPARE(rows.RowCount(), size_t(1));
  // The command, with its doubled single quote, must come back exactly as it was written.
  QCOMPARE(rows.Text(0, 0), tab.commandText);
}

void DatabaseTest::mariadbDataSourceTablesAndIds() {
  TestMariaDbDatabase db("scr_mgr");
  if (!db.Create()) {
    if (db.ShouldSkip()) QSKIP(db.Error().c_str());
    QFAIL(db.Error().c_str());
  }
  QTemporaryDir folder;
  const QString ini = folder.filePath("odbc.ini");
  // The data source name mixes Chinese and ASCII, which checks both listing and connecting by a
  // name that is not plain ASCII.
  const std::string dsn = "档案库_scr_mgr";  // listed and reached by a name beyond ASCII
  {
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(MariaDbSettings::DataSource(dsn, db.Name()).c_str());
  }
  // ODBCINI makes the ODBC driver manager read this file as the user's odbc.ini.
  qputenv("ODBCINI", ini.toLocal8Bit());
  const std::vector<std::string> sources = ListOdbcDataSources();
  QVERIFY(std::find(sources.begin(), sources.end(), dsn) != sources.end());

  DialogHarness h;
  h.Set(kDbOdbc, "", dsn, MariaDbSettings::User(), MariaDbSettings::Password());
  QCOMPARE(h.Press(&TInstanceDialog::btnConnectDBClick), QStringLiteral("连接数据库成功!"));
  QCOMPARE(h.Press(&TInstanceDialog::btnCreateDBTablesClick), QStringLiteral("创建表信息成功!"));
  QCOMPARE(h.Press(&TInstanceDialog::btnCreateDBTablesClick),
           QStringLiteral("数据库档案表已经创建!"));
  DbConnection& direct = *db.DirectPtr();
  QVERIFY(TDocIdCreator(direct, kDbOdbc).TablesExist());
  DbResultSet rows;
  QVERIFY(
      direct.Query("select DATA_TYPE from information_schema.COLUMNS where TABLE_SCHEMA = "
                   "database() and TABLE_NAME = 'QBS_COUNTER' and COLUMN_NAME = 'COUNTER'",
                   rows));
  QCOMPARE(rows.RowCount(), size_t(1));
  // The counter column of QBS_COUNTER must come out as decimal in this database.
  QCOMPARE(rows.Text(0, 0), std::string("decimal"));
  // Two connections draw ids at once: every id once.
  auto other = DbConnection::Open(db.Info());
  QVERIFY(other->IsConnected());
  std::vector<std::string> ids;
  // Each connection draws 50 ids at the same time; after merging and sorting, adjacent_find
  // catches any duplicate, and none of the ids may be empty.
  std::thread second([&] {
    TDocIdCreator creator(*other, kDbOdbc);
    for (int i = 0; i < 50; ++i) ids.push_back(creator.NewDocId());
  });
  std::vector<std::string> mine;
  TDocIdCreator creator(direct, kDbOdbc);
  for (int i = 0; i < 50; ++i) mine.push_back(creator.NewDocId());
  second.join();
  ids.insert(ids.end(), mine.begin(), mine.end());
  std::sort(ids.begin(), ids.end());
  QVERIFY(std::adjacent_find(ids.begin(), ids.end()) == ids.end());
  QVERIFY(std::none_of(ids.begin(), ids.end(), [](const std::string& id) { return id.empty(); }));
}

void DatabaseTest::connectWithoutAnswerStaysLiveAndCancels() {
  TcpSocket silent;  // accepts into its backlog and never answers
  // Port 0 picks a free port, which is read back with LocalPort.
  QVERIFY(silent.Listen("127.0.0.1", 0));
  DialogHarness h;
  h.Set(kDbPostgres, "127.0.0.1:" + std::to_string(silent.LocalPort()), "x", "u", "p");
  h.dialog->btnConnectDBClick();
  // Busy right after the press shows that the connect runs off the window's thread.
  QVERIFY(h.dialog->Busy());
  QTest::qWait(300);  // the window's thread keeps running meanwhile
  QVERIFY(h.dialog->Busy());
  // Cancel clears the busy state at once, without waiting for the connect to time out.
  h.dialog->CancelDbClick();
  QVERIFY(!h.dialog->Busy());
  // Waits for the worker to finish the abandoned job and then delivers its queued signals, so an
  // answer that was not dropped would show up as a message here.
  h.framework->Database().WaitForDone();
  QCoreApplication::processEvents();
  QVERIFY(h.prompts.messages.isEmpty());  // the cancelled answer is dropped
}

// Confirms the scheme dialog that the next command opens, after edit.
void AnswerSchemeDialog(const std::function<void(SlnFields&)>& edit) {
  // A zero-delay timer fires once the next command's modal dialog runs its event loop, so the edit
  // reaches that dialog and the dialog is then accepted.
  QTimer::singleShot(0, [edit] {
    // activeModalWidget is the dialog the command opened; a failing QVERIFY inside the lambda
    // records the failure and returns early.
    auto* dialog = qobject_cast<TSlnDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    SlnFields fields = dialog->Fields();
    edit(fields);
    dialog->SetFields(fields);
    dialog->OkClick();
  });
}

// 新增 and 编辑 of the scheme page write the scheme behind a running database job,
// and the instance dialog closes, even with 取消, only once the writes have ended.
void DatabaseTest::confirmedSchemesReachTheDatabase() {
  TcpSocket silent;
  QVERIFY(silent.Listen("127.0.0.1", 0));
  DialogHarness h;
  {
    DbConnectionInfo info;
    info.backend = DbBackend::kSqlite;
    info.path = (h.tree.Instances() / "s.db").string();
    info.createIfMissing = true;
    auto db = DbConnection::Open(info);
    QVERIFY(db->Execute("create table SF_SLN (SF_SLN_ID text, MAIN_TAB_ID text, NOTE text)"));
    QVERIFY(
        db->Execute("create table SF_SLN_LST (SF_SLN_ID text, SF_SLNLST_ID text, TABLENAME text, "
                    "P_SLNLST_ID text, CMD_TEXT text, NOTE text, SF_TAB_ID text)"));
  }
  // A connection test that takes the connect time-out holds the database thread.
  h.Set(kDbPostgres, "127.0.0.1:" + std::to_string(silent.LocalPort()), "x", "u", "p");
  // This connect to the silent port keeps the database thread busy until its time-out, so the
  // scheme writes submitted below queue behind it.
  h.dialog->btnConnectDBClick();
  QVERIFY(h.dialog->Busy());
  // Switches the fields to the SQLite file made above; the scheme writes go to this file.
  h.Set(kDbSqlite, "", "s.db");
  AnswerSchemeDialog([](SlnFields& f) {
    f.mainTabId = "t1";
    f.note = "新方案";
  });
  h.dialog->NewSlnClick();
  // New adds the scheme to the list at once, while its write is still pending.
  QCOMPARE(h.dialog->PendingSchemeWrites(), 1);
  QCOMPARE(h.dialog->SchemeList()->topLevelItemCount(), 1);
  h.dialog->SchemeList()->setCurrentItem(h.dialog->SchemeList()->topLevelItem(0));
  AnswerSchemeDialog([](SlnFields& f) { f.note = "改过的方案"; });
  h.dialog->EditSlnClick();
  // The edit queues a second write; both writes wait behind the connection test.
  QCOMPARE(h.dialog->PendingSchemeWrites(), 2);

  QSignalSpy closed(h.dialog.get(), &QDialog::finished);
  // reject only starts the close; the dialog finishes once the pending writes have ended.
  h.dialog->reject();  // waits for the writes
  QVERIFY(h.dialog->PendingSchemeWrites() > 0);
  QCOMPARE(closed.count(), 0);
  // Allows 30 seconds for the connect time-out and both writes before the finished signal.
  QVERIFY(closed.wait(30000));
  QCOMPARE(h.dialog->PendingSchemeWrites(), 0);
  QCOMPARE(closed.first().at(0).toInt(), int(QDialog::Rejected));
  // The scheme writes that succeed report nothing.
  QCOMPARE(h.prompts.messages.size(), 1);  // the connection test's failure only
  QVERIFY(h.prompts.messages[0].startsWith(QStringLiteral("连接数据库失败!")));
  DbConnectionInfo info;
  info.backend = DbBackend::kSqlite;
  info.path = (h.tree.Instances() / "s.db").string();
  auto db = DbConnection::Open(info);
  DbResultSet rows;
  QVERIFY(db->Query("select MAIN_TAB_ID, NOTE from SF_SLN", rows));
  // A single row that holds the edited note shows the writes ran in order and the edit replaced
  // the new scheme's row.
  QCOMPARE(rows.RowCount(), size_t(1));
  QCOMPARE(rows.Text(0, 0), std::string("t1"));
  QCOMPARE(rows.Text(0, 1), std::string("改过的方案"));
}

QTEST_MAIN(DatabaseTest)
#include "tst_database.moc"
