// The manager on a real staged service, through the supervisor: start with the
// service's own lines, qbsql clients in the worker table, stop, then SQLite and
// PostgreSQL instances and an account made through the dialogs' logic, a restart,
// and qbsql opening both instances with the account.
#include <QProcess>
#include <QtTest>

#include "ManagerFixture.h"
#include "manager/core/InstanceDialogHandler.h"
#include "manager/core/QBFramework.h"
#include "manager/core/ServiceCtrl.h"
#include "manager/core/UserInfoDialogHandler.h"
#include "manager/core/WorkerTableModel.h"
#include "platform/db/DbConnection.h"
#include "tests/support/StagedService.h"
#include "tests/support/TestPgDatabase.h"

using namespace scr;
using namespace scr::test;

namespace {

// Built from the compile-time SCR_BINARY_DIR macro, so the test runs the qbsql of the same build
// tree and not one found on PATH.
QString Qbsql() {
  return QStringLiteral(SCR_BINARY_DIR "/tools/qbsql");
}

// Copies the console log into a QStringList so it can be joined for failure messages or matched
// with InOrder.
QStringList ConsoleOf(const TQBFramework& f) {
  QStringList lines;
  for (const auto& line : f.Console().Lines()) lines << line;
  return lines;
}

// Whether wanted appear in lines in this order (other lines between them allowed).
bool InOrder(const QStringList& lines, const QStringList& wanted) {
  // at is the index of the next wanted line and moves on only on an exact match. Lines {x, a, y,
  // b} with wanted {a, b} reach at 2 and give true. With wanted {b, a} the a before b is passed
  // over, so at stops at 1 and gives false. An empty wanted is always true, and a repeated wanted
  // line needs as many matching lines.
  qsizetype at = 0;
  for (const QString& line : lines) {
    if (at < wanted.size() && line == wanted[at]) ++at;
  }
  return at == wanted.size();
}

// Holds columns 0, 1, 3, 4 and 5 of the worker table as text; column 2 is not read by these tests.
struct Row {
  QString name, state, end, requests, instance;
};

// Reads the model once, so later polling has to call Rows again to see new publications.
QList<Row> Rows(TQBFramework& f) {
  QList<Row> rows;
  TWorkerTableModel& m = f.WorkerTable();
  for (int r = 0; r < m.rowCount(); ++r) {
    rows.push_back({m.index(r, 0).data().toString(), m.index(r, 1).data().toString(),
                    m.index(r, 3).data().toString(), m.index(r, 4).data().toString(),
                    m.index(r, 5).data().toString()});
  }
  return rows;
}

// A SQLite instance of the staged service, listed in instance.ini.
bool AddSqliteInstance(const StagedService& service, const std::string& name) {
  // The table t is created so that the statement sent by HeldClient has something to read. If the
  // database fails to open or the create fails, false is returned before any XML or list file is
  // written. The list file is given only this instance's file name.
  const fs::path instances = service.Root() / "instances";
  DbConnectionInfo info;
  info.backend = DbBackend::kSqlite;
  info.path = (instances / (name + ".db")).string();
  info.createIfMissing = true;
  auto db = DbConnection::Open(info);
  if (!db->IsConnected() || !db->Execute("create table t (id integer)")) return false;
  ServiceTree::WriteGb(instances / (name + ".xml"), ServiceTree::InstanceXml(name, name + ".db"));
  ServiceTree::WriteGb(instances / "instance.ini", name + ".xml");
  return true;
}

// A qbsql client held open on its standard input: the opening of the instance is
// its last request until the input closes.
std::unique_ptr<QProcess> HeldClient(const StagedService& service, const QString& instance) {
  // The write channel is left open, so qbsql does not reach the end of its input and stays
  // connected until closeWriteChannel. The result of waitForStarted is not checked, so a client
  // that fails to start shows up later as a missing row.
  auto client = std::make_unique<QProcess>();
  client->start(Qbsql(),
                {"-h", "127.0.0.1", "-p", QString::number(service.Port()), "-i", instance, "-q"});
  client->waitForStarted();
  client->write("select count(*) from t;\n");
  return client;
}

// Each matching row adds the bool true as 1.
int CountRows(TQBFramework& f, const QString& state) {
  int count = 0;
  for (const Row& row : Rows(f)) count += row.state == state;
  return count;
}

}  // namespace

class EndToEndTest : public QObject {
  Q_OBJECT
 private slots:
  void startWatchStopAndConfigure();
  void twoServicesOnOneMachineKeepApart();
};

// The order matters: start, watch clients, stop, then add instances and an account while the
// service is down, and start again so the service is running when qbsql opens them.
void EndToEndTest::startWatchStopAndConfigure() {
  StagedService service;
  service.WriteConf();
  const fs::path instances = service.Root() / "instances";
  QVERIFY(AddSqliteInstance(service, "demo"));

  ScriptedView view;
  // The same staged Bin folder is given as the service path, to the control and as the folder
  // argument, so the manager watches exactly this staged service.
  TQBFramework f(service.Bin().string(), std::make_unique<TServiceCtrl>(service.Bin()), view,
                 service.Bin(), FrameworkTimings{10, 10, 300, 50});
  QCOMPARE(QString::fromStdString(f.ServiceCtrl().BackendName()), QStringLiteral("supervisor"));
  f.Start();
  // Start loads the instance list asynchronously, and AddSqliteInstance listed one instance, so
  // the count is polled until it reaches 1.
  QTRY_COMPARE(f.Instances().Count(), 1);
  // The spy is made before the first action so its emission is not missed. Each later wait() waits
  // for a new emission, so the same spy serves every start and stop below.
  QSignalSpy finished(&f, &TQBFramework::actionFinished);

  f.StartService();
  QVERIFY(finished.wait(40000));
  // On failure the whole console is printed, which carries the service's own reason lines.
  QVERIFY2(f.ServiceRunning(), qPrintable(ConsoleOf(f).join('\n')));
  QTRY_VERIFY_WITH_TIMEOUT(
      InOrder(ConsoleOf(f), {QStringLiteral("开始启动服务..."), QStringLiteral("启动服务完成.")}),
      10000);

  // Clients held open on their standard input show as running rows with their
  // instance (qbsql reading a pipe sends its statements only at the end of its input,
  // so the opening is their last request).
  std::vector<std::unique_ptr<QProcess>> clients;
  // Three clients give three rows that must each show the demo instance while running.
  for (int i = 0; i < 3; ++i) clients.push_back(HeldClient(service, QStringLiteral("demo")));
  const auto runningOnDemo = [&] {
    int count = 0;
    for (const Row& row : Rows(f))
      count += row.state == QStringLiteral("运行") && row.instance == QStringLiteral("demo");
    return count;
  };
  // On timeout every row is logged before failing, since the table state is the only clue to what
  // the supervisor published.
  if (!QTest::qWaitFor([&] { return runningOnDemo() == 3; }, 15000)) {
    for (const Row& row : Rows(f))
      qWarning() << row.name << row.state << row.end << row.requests << row.instance;
    QFAIL("the clients do not show as running rows");
  }
  // The service's own row is matched by this exact name; it must carry no instance.
  const QString mainName = QString::fromLatin1("[{20AC5A99-2355-4C28-9D68-7937A741799A}]");
  for (const Row& row : Rows(f)) {
    // A running row has served at least the client's opening request.
    if (row.state == QStringLiteral("运行")) QVERIFY(row.requests.toInt() >= 1);
    if (row.name == mainName) QCOMPARE(row.instance, QString());
  }
  for (auto& client : clients) {
    // Closing standard input lets qbsql send its statement and exit, which turns its row from
    // running to resting.
    client->closeWriteChannel();
    QVERIFY(client->waitForFinished(10000));
  }
  QTRY_VERIFY_WITH_TIMEOUT(CountRows(f, QStringLiteral("运行")) == 0, 15000);
  int resting = 0;
  for (const Row& row : Rows(f))
    resting += row.state == QStringLiteral("休眠") && !row.end.isEmpty();
  QVERIFY(resting >= 3);
  // The service's own row never runs.
  for (const Row& row : Rows(f)) {
    if (row.name == mainName) QCOMPARE(row.state, QStringLiteral("休眠"));
  }

  f.StopService();
  QVERIFY(finished.wait(40000));
  QVERIFY(!f.ServiceRunning());
  // The stop's lines must appear in this order, with other lines allowed between them.
  QTRY_VERIFY_WITH_TIMEOUT(
      InOrder(ConsoleOf(f), {QStringLiteral("正在停止服务..."), QStringLiteral("停止服务......"),
                             QStringLiteral("已停止."), QStringLiteral("服务已停止.")}),
      10000);

  // A SQLite and a PostgreSQL instance that need logon, and an account for both.
  TestPgDatabase pg("scr_mgr_e2e");
  // When PostgreSQL is unavailable and ShouldSkip allows it, withPg is false and every PostgreSQL
  // step below is skipped. Otherwise a failed Create fails the test with its error.
  const bool withPg = pg.Create();
  if (!withPg && !pg.ShouldSkip()) QFAIL(pg.Error().c_str());
  // Installs a dialog callback on the scripted view and then calls NewInstance, which runs it
  // through the real TInstanceDialogHandler. name, server and database are captured by reference,
  // so NewInstance runs before addInstance returns, while those arguments still exist.
  auto addInstance = [&](int kind, const std::string& name, const std::string& server,
                         const std::string& database) {
    view.instanceDialog = [&, kind](TInstance& instance, DialogMode mode) {
      // Open fills the fields from the instance being created. Confirm checks the edited fields
      // and writes them back, and its ok becomes the dialog's accept or cancel.
      TInstanceDialogHandler handler(instance, mode, f.Instances(), f.Folders().cache);
      InstanceFields fields = handler.Open();
      fields.name = QString::fromStdString(name);
      fields.kind = kind;
      fields.server = QString::fromStdString(server);
      fields.database = QString::fromStdString(database);
      if (kind == kDbPostgres) {
        fields.user = QString::fromStdString(PgSettings::User());
        fields.password = QString::fromStdString(PgSettings::Password());
      }
      fields.verify = true;
      return handler.Confirm(fields).ok;
    };
    f.NewInstance();
  };
  {
    // Creates lite.db in the instances folder before the instance is added. The connection is a
    // temporary closed at the end of the QVERIFY statement.
    DbConnectionInfo info;
    info.backend = DbBackend::kSqlite;
    info.path = (instances / "lite.db").string();
    info.createIfMissing = true;
    QVERIFY(DbConnection::Open(info)->IsConnected());
  }
  addInstance(kDbSqlite, "lite", "", "lite.db");
  if (withPg) addInstance(kDbPostgres, "pg", TestPgDatabase::Server(), pg.Name());
  // Every instance is ticked so the one account can open both lite and pg.
  view.userDialog = [&](TUserInfo& user, DialogMode mode) {
    TUserInfoDialogHandler handler(user, mode, f.Users(), f.Instances());
    UserFields fields = handler.Open();
    fields.userName = "admin";
    fields.password = fields.passwordConfirm = "s3cret";
    for (auto& tick : fields.ticked) tick = true;
    return handler.Confirm(fields).ok;
  };
  f.AddUser();
  QCOMPARE(f.Users().Count(), 1);

  // Started again after the instances and the account were written while the service was stopped.
  f.StartService();
  QVERIFY(finished.wait(40000));
  QVERIFY(f.ServiceRunning());
  QStringList opened{"lite"};
  if (withPg) opened << "pg";
  for (const QString& instance : opened) {
    QProcess client;
    // Each instance must accept admin with the right password and a one-line query, and exit with
    // code 0.
    client.start(Qbsql(), {"-h", "127.0.0.1", "-p", QString::number(service.Port()), "-i", instance,
                           "-U", "admin", "--password", "s3cret", "-c", "select 1 as one"});
    QVERIFY(client.waitForFinished(20000));
    const QString output =
        QString::fromUtf8(client.readAllStandardOutput() + client.readAllStandardError());
    QVERIFY2(client.exitCode() == 0, qPrintable(instance + ": " + output));
    // A wrong password is refused.
    QProcess refused;
    refused.start(Qbsql(), {"-h", "127.0.0.1", "-p", QString::number(service.Port()), "-i",
                            instance, "-U", "admin", "--password", "wrong", "-c", "select 1"});
    QVERIFY(refused.waitForFinished(20000));
    QVERIFY(refused.exitCode() != 0);
  }
  f.StopService();
  QVERIFY(finished.wait(40000));
}

// Two services on one machine, each watched by its own manager: a manager shows its
// own service's clients and console lines only.
void EndToEndTest::twoServicesOnOneMachineKeepApart() {
  // Each service has its own staged folder and port; the manager, view and name at the same index
  // belong to it.
  StagedService services[2];
  const std::string names[2] = {"alpha", "beta"};
  ScriptedView views[2];
  std::unique_ptr<TQBFramework> managers[2];
  for (int i = 0; i < 2; ++i) {
    services[i].WriteConf();
    QVERIFY(AddSqliteInstance(services[i], names[i]));
    managers[i] = std::make_unique<TQBFramework>(
        services[i].Bin().string(), std::make_unique<TServiceCtrl>(services[i].Bin()), views[i],
        services[i].Bin(), FrameworkTimings{10, 10, 300, 50});
    // Both managers are started before either waits, so their start-ups overlap.
    managers[i]->Start();
  }
  for (int i = 0; i < 2; ++i) {
    QTRY_COMPARE(managers[i]->Instances().Count(), 1);
    // The spy is made inside the loop so it only sees this manager's actionFinished.
    QSignalSpy finished(managers[i].get(), &TQBFramework::actionFinished);
    managers[i]->StartService();
    QVERIFY(finished.wait(40000));
    QVERIFY2(managers[i]->ServiceRunning(), qPrintable(ConsoleOf(*managers[i]).join('\n')));
  }
  std::vector<std::unique_ptr<QProcess>> clients;
  // Two held clients per service, four in all, each opening its own service's instance.
  for (int i = 0; i < 2; ++i) {
    for (int c = 0; c < 2; ++c)
      clients.push_back(HeldClient(services[i], QString::fromStdString(names[i])));
  }
  for (int i = 0; i < 2; ++i) {
    const QString own = QString::fromStdString(names[i]);
    const auto runningOwn = [&] {
      int count = 0;
      for (const Row& row : Rows(*managers[i]))
        count += row.state == QStringLiteral("运行") && row.instance == own;
      return count;
    };
    // Each manager must show exactly its own two clients running; the other service's clients
    // would raise the count or show another instance.
    QTRY_VERIFY_WITH_TIMEOUT(runningOwn() == 2, 15000);
  }
  // A few more publications of both services, then every row is the manager's own.
  QTest::qWait(1000);
  const QString started = QStringLiteral("启动服务完成.");
  for (int i = 0; i < 2; ++i) {
    // A row may have no instance, as the service's own row does, or this manager's instance, but
    // never the other one.
    for (const Row& row : Rows(*managers[i]))
      QVERIFY2(row.instance.isEmpty() || row.instance == QString::fromStdString(names[i]),
               qPrintable(row.name + " " + row.instance));
    // Exactly one start-completed line; a second would be the other service's console leaking in.
    QCOMPARE(ConsoleOf(*managers[i]).count(started), 1);
  }
  for (auto& client : clients) {
    client->closeWriteChannel();
    QVERIFY(client->waitForFinished(10000));
  }
  for (int i = 0; i < 2; ++i) {
    QSignalSpy finished(managers[i].get(), &TQBFramework::actionFinished);
    managers[i]->StopService();
    QVERIFY(finished.wait(40000));
  }
}

QTEST_MAIN(EndToEndTest)
#include "tst_endtoend.moc"
