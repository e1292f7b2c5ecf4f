// The manager's framework driven through a scripted view and a fake service control:
// service commands and their console lines, start-up, the live console while an
// action runs, tree selection, instance and account flows, the worker table.
#include <sys/stat.h>
#include <unistd.h>

#include <QtTest>

#include "ManagerFixture.h"
#include "manager/core/QBFramework.h"
#include "manager/core/ServiceCtrl.h"
#include "manager/core/WorkerTableModel.h"
#include "serverconf/SharedMemoryClient.h"

using namespace scr;
using namespace scr::test;

namespace {

// Fixed timings passed to every framework made by Harness.
constexpr FrameworkTimings kFast{10, 10, 100, 20};

// The fake state is held through a shared_ptr that the control factory also copies, so a test can
// change the service's behaviour after the framework exists and the next query sees it.
struct Harness {
  ServiceTree tree;
  ScriptedView view;
  std::shared_ptr<FakeServiceState> state = std::make_shared<FakeServiceState>();
  std::unique_ptr<TQBFramework> framework;

  // With lists false, instance.ini and users.ini are not written, which is the start-up case
  // tested by missingListFilesGiveEmptyListsAndAMessage.
  explicit Harness(bool lists = true) {
    if (lists) {
      ServiceTree::WriteGb(tree.Instances() / "instance.ini", "");
      ServiceTree::WriteGb(tree.Users() / "users.ini", "");
    }
  }
  // Every FakeServiceControl made by the factory shares the same state. Make only constructs the
  // framework and does not call Start.
  TQBFramework& Make() {
    auto shared = state;
    auto ctrl = std::make_unique<TServiceCtrl>(
        [shared] { return std::make_unique<FakeServiceControl>(shared); });
    framework = std::make_unique<TQBFramework>(tree.ServicePath(), std::move(ctrl), view,
                                               tree.Bin(), kFast);
    return *framework;
  }
  // Starts and waits for the start-up step and its state query.
  TQBFramework& Started() {
    // Waits for two tree rebuilds, then a short pause, WaitForIdle and an event pass, so the
    // start-up state query and its queued updates have landed. The qWaitFor result is ignored, and
    // later checks catch a start-up that did not finish.
    Make().Start();
    [[maybe_unused]] bool ready = QTest::qWaitFor([&] { return view.treeRebuilds >= 2; });
    QTest::qWait(50);
    framework->WaitForIdle();
    QCoreApplication::processEvents();
    return *framework;
  }
  QStringList Console() const {
    QStringList lines;
    for (const auto& line : framework->Console().Lines()) lines << line;
    return lines;
  }
};

// The console slot takes one text at a time, so the writer waits until the manager has taken the
// previous one. On a failed wait, QVERIFY returns from this helper without writing.
void PostConsoleLine(const TQBFramework& f, const std::string& line) {
  TSharedMemoryClient client;
  client.OpenExisting(f.SlotNames().Console());
  QVERIFY(QTest::qWaitFor([&] { return client.IsFree(); }));
  client.WriteText(line);
}

// The instance dialog confirmed for a new SQLite instance "n".
bool ConfirmInstanceN(TInstance& instance, DialogMode) {
  instance.name = "n";
  instance.kind = kDbSqlite;
  instance.database = "n.db";
  return true;
}

// Lists written by the manager are split on CRLF, and the empty piece after a final CRLF is
// dropped. For example, "a.xml\r\nb.xml\r\n" gives {"a.xml", "b.xml"}, and an empty file gives {}.
QStringList ListLines(const fs::path& file) {
  QStringList lines =
      QString::fromStdString(ServiceTree::ReadGb(file)).split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

class FrameworkTest : public QObject {
  Q_OBJECT
 private slots:
  void serviceCommands_data();
  void serviceCommands();
  void startupWhileRunningEnablesStopAndTakesLines();
  void consoleStaysLiveWhileAnActionRuns();
  void missingServiceProgramIsReportedAtStartup();
  void controlsFollowAServiceStartedElsewhere();
  void treeSelectionEnablesCommands_data();
  void treeSelectionEnablesCommands();
  void instanceFlows();
  void failedInstanceWriteReopensTheDialog();
  void partlyLoadedListKeepsTheOtherLines();
  void handNamedInstanceFileStaysListed();
  void missingListFilesGiveEmptyListsAndAMessage();
  void accountFlows();
  void workerRowsInOrderWithStateTexts();
  void consoleKeepsAtMost500Lines();
  void slotsMadeByRootAreTheServiceAccounts();
};

// runningAfter sets the fake's running state after both start and stop. lines is the exact console
// expected, and startEnabled is the start command's state after the action.
void FrameworkTest::serviceCommands_data() {
  QTest::addColumn<bool>("start");
  QTest::addColumn<bool>("runningBefore");
  QTest::addColumn<bool>("actionResult");
  QTest::addColumn<bool>("runningAfter");
  QTest::addColumn<QString>("error");
  QTest::addColumn<QStringList>("lines");
  QTest::addColumn<bool>("startEnabled");

  const QString failed = QStringLiteral("由于未知原因,数据交换服务未能启动.");
  const QString stopping = QStringLiteral("正在停止服务...");
  const QString stopped = QStringLiteral("服务已停止.");
  // Cases where start fails print the failed line, followed by a reason line only when the fake
  // gives an error text. A stop always prints the stopping and stopped lines, and a refusal puts
  // its reason between them. In "stop, refused" the service stays running, so start stays
  // disabled.
  QTest::newRow("start") << true << false << true << true << QString() << QStringList{} << false;
  QTest::newRow("start, already running")
      << true << true << true << true << QString() << QStringList{} << false;
  QTest::newRow("start, port in use")
      << true << false << true << false << QStringLiteral("Address already in use")
      << QStringList{failed, QStringLiteral("原因: Address already in use")} << true;
  QTest::newRow("start, not installed")
      << true << false << false << false << QStringLiteral("service program not found: /x")
      << QStringList{failed, QStringLiteral("原因: service program not found: /x")} << true;
  QTest::newRow("start, no reason known")
      << true << false << true << false << QString() << QStringList{failed} << true;
  QTest::newRow("stop") << false << true << true << false << QString()
                        << QStringList{stopping, stopped} << true;
  QTest::newRow("stop outlasting the polls")
      << false << true << true << true << QString() << QStringList{stopping, stopped} << true;
  QTest::newRow("stop, not installed")
      << false << false << false << false << QString() << QStringList{stopping, stopped} << true;
  QTest::newRow("stop, refused")
      << false << true << false << true
      << QStringLiteral("Failed to stop ScrivaneService.service: Access denied")
      << QStringList{stopping,
                     QStringLiteral("原因: Failed to stop ScrivaneService.service: Access denied"),
                     stopped}
      << false;
}

// While the action runs, both commands are disabled. Once it finishes, start and stop are set
// opposite to each other, the view's enabled map mirrors start, and the fake has recorded exactly
// one action of the requested kind.
void FrameworkTest::serviceCommands() {
  QFETCH(bool, start);
  QFETCH(bool, runningBefore);
  QFETCH(bool, actionResult);
  QFETCH(bool, runningAfter);
  QFETCH(QString, error);
  QFETCH(QStringList, lines);
  QFETCH(bool, startEnabled);

  Harness h;
  h.state->running = runningBefore;
  h.state->actionResult = actionResult;
  h.state->runningAfterStart = runningAfter;
  h.state->runningAfterStop = runningAfter;
  h.state->error = error.toStdString();
  TQBFramework& f = h.Started();
  // At start-up, stop is enabled only if the fake reports the service running.
  QCOMPARE(f.IsEnabled(MgrCommand::kStopService), runningBefore);

  QSignalSpy finished(&f, &TQBFramework::actionFinished);
  start ? f.StartService() : f.StopService();
  QVERIFY(!f.IsEnabled(MgrCommand::kStartService));
  QVERIFY(!f.IsEnabled(MgrCommand::kStopService));
  QVERIFY(finished.wait(5000));
  QCOMPARE(h.Console(), lines);
  QCOMPARE(f.IsEnabled(MgrCommand::kStartService), startEnabled);
  QCOMPARE(f.IsEnabled(MgrCommand::kStopService), !startEnabled);
  QCOMPARE(h.view.enabled[MgrCommand::kStartService], startEnabled);
  QCOMPARE(h.state->actions, std::vector<int>{start ? kActionStart : kActionStop});
}

void FrameworkTest::startupWhileRunningEnablesStopAndTakesLines() {
  Harness h;
  h.state->running = true;
  TQBFramework& f = h.Started();
  QVERIFY(f.IsEnabled(MgrCommand::kStopService));
  QVERIFY(!f.IsEnabled(MgrCommand::kStartService));
  // A service already running at start-up switches the message timer on, so a posted line reaches
  // the console without any action.
  QVERIFY(f.MessageTimerActive());
  PostConsoleLine(f, "启动服务完成.");
  QTRY_COMPARE(h.Console(), QStringList{QStringLiteral("启动服务完成.")});
}

void FrameworkTest::consoleStaysLiveWhileAnActionRuns() {
  Harness h;
  // The fake blocks its action for 2000 ms, long enough to post lines while the start is still
  // busy.
  h.state->blockMs = 2000;
  TQBFramework& f = h.Started();
  // Not running at start-up, so the timer starts off and is switched on by StartService.
  QVERIFY(!f.MessageTimerActive());
  f.StartService();
  // The start's own lines arrive while it runs.
  QVERIFY(f.MessageTimerActive());
  for (int i = 0; i < 3; ++i) PostConsoleLine(f, "line " + std::to_string(i));
  QTRY_COMPARE(h.Console().size(), 3);
  QVERIFY(f.ActionBusy());
  QVERIFY(!f.IsEnabled(MgrCommand::kStartService));
  // Waits up to 5000 ms for the blocked action to end, after which stop becomes enabled.
  QTRY_VERIFY_WITH_TIMEOUT(!f.ActionBusy(), 5000);
  QVERIFY(f.IsEnabled(MgrCommand::kStopService));
}

void FrameworkTest::missingServiceProgramIsReportedAtStartup() {
  Harness h;
  // With the program missing, the not-installed text becomes the only console line, and start
  // stays enabled.
  h.state->installed = false;
  TQBFramework& f = h.Started();
  const QString line = QStringLiteral("未找到数据服务程序: /nowhere/scrivanesrv");
  QCOMPARE(f.NotInstalledText(), line);
  QCOMPARE(h.Console(), QStringList{line});
  QVERIFY(f.IsEnabled(MgrCommand::kStartService));
}

void FrameworkTest::controlsFollowAServiceStartedElsewhere() {
  Harness h;
  TQBFramework& f = h.Started();
  QVERIFY(f.IsEnabled(MgrCommand::kStartService));
  // Only the shared fake state changes; the framework has to notice it through its own polling.
  h.state->running = true;  // started by another program
  QTRY_VERIFY(f.IsEnabled(MgrCommand::kStopService));
  QVERIFY(!f.IsEnabled(MgrCommand::kStartService));
  QVERIFY(f.MessageTimerActive());
  h.state->running = false;
  QTRY_VERIFY(f.IsEnabled(MgrCommand::kStartService));
  QVERIFY(f.MessageTimerActive());  // never switched off again
}

// Instance nodes enable edit and delete for instances, and account nodes enable them for accounts.
// New instance and add account are enabled for every kind.
void FrameworkTest::treeSelectionEnablesCommands_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<bool>("instanceCommands");
  QTest::addColumn<int>("page");
  QTest::newRow("instances root") << int(TreeNode::kInstanceRoot) << true
                                  << int(MgrPage::kInstances);
  QTest::newRow("instance") << int(TreeNode::kInstance) << true << int(MgrPage::kInstances);
  QTest::newRow("users root") << int(TreeNode::kUserRoot) << false << int(MgrPage::kUsers);
  QTest::newRow("account") << int(TreeNode::kUser) << false << int(MgrPage::kUsers);
}

void FrameworkTest::treeSelectionEnablesCommands() {
  QFETCH(int, kind);
  QFETCH(bool, instanceCommands);
  QFETCH(int, page);
  Harness h;
  TQBFramework& f = h.Started();
  const int lists = h.view.listRebuilds;
  // Index 0 is used for all four kinds. Each click shows the node's page and rebuilds the list
  // exactly once.
  f.TreeClicked({TreeNode::Kind(kind), 0});
  QVERIFY(f.IsEnabled(MgrCommand::kNewInstance));
  QVERIFY(f.IsEnabled(MgrCommand::kAddUser));
  QCOMPARE(f.IsEnabled(MgrCommand::kEditInstance), instanceCommands);
  QCOMPARE(f.IsEnabled(MgrCommand::kDeleteInstance), instanceCommands);
  QCOMPARE(f.IsEnabled(MgrCommand::kEditUser), !instanceCommands);
  QCOMPARE(f.IsEnabled(MgrCommand::kDeleteUser), !instanceCommands);
  QCOMPARE(int(h.view.pages.back()), page);
  QCOMPARE(h.view.listRebuilds, lists + 1);
}

void FrameworkTest::instanceFlows() {
  Harness h;
  h.tree.WriteInstance("a");
  h.tree.WriteInstance("b");
  ServiceTree::WriteGb(h.tree.Instances() / "instance.ini", "a.xml\nb.xml");
  TQBFramework& f = h.Started();
  QCOMPARE(f.Instances().Count(), 2);

  // Nothing selected: nothing; the wrong kind of node: a message.
  f.EditInstance();
  f.DeleteInstance();
  QVERIFY(h.view.messages.isEmpty());
  // With an account node selected, each instance command shows its own message.
  f.TreeClicked({TreeNode::kUserRoot, -1});
  f.EditInstance();
  f.DeleteInstance();
  QCOMPARE(h.view.messages, (QStringList{QStringLiteral("请选择待编辑的实例信息!"),
                                         QStringLiteral("请选择待删除的实例信息!")}));
  h.view.messages.clear();

  // Accepts only the new mode; any other mode cancels.
  h.view.instanceDialog = [](TInstance& instance, DialogMode mode) {
    if (mode != DialogMode::kNew) return false;
    instance.name = "c";
    instance.kind = kDbSqlite;
    instance.database = "c.db";
    return true;
  };
  f.NewInstance();
  QCOMPARE(h.view.messages, QStringList{QStringLiteral("要让新加的实例生效，请重新启动服务!")});
  // The new file name is appended after the existing lines, and the list is rewritten with CRLF
  // line ends even though it was written with plain newlines.
  QCOMPARE(ListLines(h.tree.Instances() / "instance.ini"),
           (QStringList{"a.xml", "b.xml", "c.xml"}));
  QVERIFY(fs::exists(h.tree.Instances() / "c.xml"));
  QCOMPARE(f.Instances().Count(), 3);

  // A cancelled edit leaves the instance alone; a confirmed one saves it.
  f.TreeClicked({TreeNode::kInstance, 1});
  // The dialog changes the note but cancels, so the change must not reach the stored instance.
  h.view.instanceDialog = [](TInstance& instance, DialogMode) {
    instance.note = "改过";
    return false;
  };
  f.EditInstance();
  QCOMPARE(f.Instances().At(1)->note, std::string());
  h.view.instanceDialog = [](TInstance& instance, DialogMode mode) {
    instance.note = "新备注";
    return mode == DialogMode::kEdit;
  };
  h.view.messages.clear();
  f.EditInstance();
  QCOMPARE(h.view.messages, QStringList{QStringLiteral("要让新的实例生效，请重新启动服务!")});
  QCOMPARE(f.Instances().At(1)->note, std::string("新备注"));
  // A confirmed edit is written to the instance's own file b.xml as a note attribute.
  QVERIFY(ServiceTree::ReadGb(h.tree.Instances() / "b.xml").find("note=\"新备注\"") !=
          std::string::npos);

  // Delete: Cancel keeps it; OK removes it from the list, its file stays.
  f.TreeClicked({TreeNode::kInstance, 0});
  // The scripted answers are used in order: the first question is cancelled, the second accepted.
  h.view.answers = {false, true};
  f.DeleteInstance();
  QCOMPARE(f.Instances().Count(), 3);
  f.DeleteInstance();
  QCOMPARE(h.view.questions,
           (QStringList{QStringLiteral("确定删除实例<a>?"), QStringLiteral("确定删除实例<a>?")}));
  QCOMPARE(f.Instances().Count(), 2);
  QCOMPARE(ListLines(h.tree.Instances() / "instance.ini"), (QStringList{"b.xml", "c.xml"}));
  // Deleting removes only the list line; a.xml stays on disk and the selection is cleared.
  QVERIFY(fs::exists(h.tree.Instances() / "a.xml"));
  QCOMPARE(f.Selection().kind, TreeNode::kNone);
}

void FrameworkTest::failedInstanceWriteReopensTheDialog() {
  Harness h;
  TQBFramework& f = h.Started();
  // A directory named d.xml makes writing the instance file fail.
  fs::create_directories(h.tree.Instances() / "d.xml");  // the file cannot be written
  int openings = 0;
  QString typedAtSecondOpening;
  // The first opening accepts. The second opening records what it was given and cancels, which
  // shows the dialog is reopened with the values typed the first time.
  h.view.instanceDialog = [&](TInstance& instance, DialogMode) {
    if (++openings == 2) {
      typedAtSecondOpening = QString::fromStdString(instance.name + "/" + instance.database);
      return false;
    }
    instance.name = "d";
    instance.kind = kDbSqlite;
    instance.database = "d.db";
    return true;
  };
  f.NewInstance();
  QCOMPARE(openings, 2);
  QCOMPARE(typedAtSecondOpening, QStringLiteral("d/d.db"));
  QCOMPARE(h.view.messages.size(), 1);
  QVERIFY(
      h.view.messages[0].contains(QString::fromStdString((h.tree.Instances() / "d.xml").string())));
  // After the failure and the cancel, no instance is added and the list file stays empty.
  QCOMPARE(f.Instances().Count(), 0);
  QCOMPARE(ListLines(h.tree.Instances() / "instance.ini"), QStringList{});
}

void FrameworkTest::partlyLoadedListKeepsTheOtherLines() {
  Harness h;
  h.tree.WriteInstance("a");
  h.tree.WriteInstance("c");
  // The dbtype value x is not accepted, so loading stops at bad.xml.
  ServiceTree::WriteGb(h.tree.Instances() / "bad.xml",
                       "<instance instancename=\"bad\"  note=\"\">\n"
                       "  <database dbtype=\"x\"  dbserver=\"\">\n  </database>\n</instance>");
  ServiceTree::WriteGb(h.tree.Instances() / "instance.ini", "a.xml\n# comment\nbad.xml\nc.xml");
  TQBFramework& f = h.Started();
  // Only a.xml is loaded, and one message names bad.xml.
  QCOMPARE(f.Instances().Count(), 1);
  QCOMPARE(h.view.messages.size(), 1);
  QVERIFY(h.view.messages[0].contains(QStringLiteral("bad.xml")));

  h.view.instanceDialog = ConfirmInstanceN;
  f.NewInstance();
  // The new instance goes after the loaded ones, and the unloaded lines from bad.xml onward are
  // kept as they were. The comment line before bad.xml is not kept.
  QCOMPARE(ListLines(h.tree.Instances() / "instance.ini"),
           (QStringList{"a.xml", "n.xml", "bad.xml", "c.xml"}));
  f.TreeClicked({TreeNode::kInstance, 0});
  f.DeleteInstance();
  QCOMPARE(ListLines(h.tree.Instances() / "instance.ini"),
           (QStringList{"n.xml", "bad.xml", "c.xml"}));
}

// An instance file named by hand keeps its name in instance.ini when the manager
// rewrites the list, so it is still there at the next load.
void FrameworkTest::handNamedInstanceFileStaysListed() {
  Harness h;
  // The file name differs from the instance name sales and is not ASCII; the rewrite must keep it
  // as written.
  ServiceTree::WriteGb(h.tree.Instances() / "销售库-2024.xml",
                       ServiceTree::InstanceXml("sales", "sales.db"));
  ServiceTree::WriteGb(h.tree.Instances() / "instance.ini", "销售库-2024.xml");
  TQBFramework& f = h.Started();
  QCOMPARE(f.Instances().Count(), 1);
  h.view.instanceDialog = ConfirmInstanceN;
  f.NewInstance();
  QCOMPARE(ListLines(h.tree.Instances() / "instance.ini"),
           (QStringList{"销售库-2024.xml", "n.xml"}));
  // A fresh collection loads both instances from the rewritten list, with the hand-named one
  // first.
  TInstanceCollection reloaded;
  QVERIFY(reloaded.Load(h.tree.Instances()));
  QCOMPARE(reloaded.Count(), 2);
  QCOMPARE(reloaded.At(0)->name, std::string("sales"));
}

void FrameworkTest::missingListFilesGiveEmptyListsAndAMessage() {
  Harness h(/*lists=*/false);
  TQBFramework& f = h.Started();
  // One message for each missing list, instance.ini first and then users.ini.
  QCOMPARE(h.view.messages.size(), 2);
  QVERIFY(h.view.messages[0].contains(QStringLiteral("instance.ini")));
  QVERIFY(h.view.messages[1].contains(QStringLiteral("users.ini")));
  QCOMPARE(f.Instances().Count(), 0);
  h.view.userDialog = [](TUserInfo& user, DialogMode) {
    user.userName = "u";
    user.password = "p";
    return true;
  };
  // Adding an account still writes users.ini, which then holds only the new file.
  f.AddUser();
  QCOMPARE(ListLines(h.tree.Users() / "users.ini"), QStringList{"u.xml"});
}

void FrameworkTest::accountFlows() {
  Harness h;
  TQBFramework& f = h.Started();
  h.view.userDialog = [](TUserInfo& user, DialogMode mode) {
    if (mode != DialogMode::kNew) return false;
    user.userName = "张三";
    user.password = "secret";
    user.instances = {"demo"};
    return true;
  };
  f.AddUser();
  // Two accounts with the same name give two identical list lines. The account root is selected
  // after each add.
  f.AddUser();  // the dialog's own check refuses duplicates; here the list just grows
  QCOMPARE(f.Users().Count(), 2);
  QCOMPARE(ListLines(h.tree.Users() / "users.ini"), (QStringList{"张三.xml", "张三.xml"}));
  QCOMPARE(h.view.userRootSelections, 2);
  const std::string stored = ServiceTree::ReadGb(h.tree.Users() / "张三.xml");
  // The stored password is an argon2id hash, and the plain password never appears in the file.
  QVERIFY(stored.find("password=\"$argon2id$") != std::string::npos);
  QVERIFY(stored.find("secret") == std::string::npos);

  // With an instance node selected, the account commands show messages instead of acting.
  f.TreeClicked({TreeNode::kInstanceRoot, -1});
  f.EditUser();
  f.DeleteUser();
  QCOMPARE(h.view.messages, (QStringList{QStringLiteral("请选择待编辑的用户信息!"),
                                         QStringLiteral("请选择待删除的用户信息!")}));

  // Deleting account 1 leaves one list line.
  f.TreeClicked({TreeNode::kUser, 1});
  h.view.answers = {true};
  f.DeleteUser();
  QCOMPARE(h.view.questions, QStringList{QStringLiteral("确定删除用户<张三>?")});
  QCOMPARE(f.Users().Count(), 1);
  QCOMPARE(ListLines(h.tree.Users() / "users.ini"), QStringList{"张三.xml"});
  f.TreeClicked({TreeNode::kUser, 0});
  // Deleting the remaining account removes its file and empties the list.
  f.DeleteUser();
  QVERIFY(!fs::exists(h.tree.Users() / "张三.xml"));
  QCOMPARE(ListLines(h.tree.Users() / "users.ini"), QStringList{});
}

void FrameworkTest::workerRowsInOrderWithStateTexts() {
  Harness h;
  TQBFramework& f = h.Started();
  TSharedMemoryClient status;
  status.OpenExisting(f.SlotNames().Status());
  QTRY_VERIFY(status.IsFree());
  // Records are separated by CRLF and fields by ';', and field i fills column i. The record [main]
  // has state 0 and shows the 休眠 text. Record 3 has state 1, shows the 运行 text, and gives sales in
  // column 5 and TLS in column 7.
  status.WriteText("[main];0;;;0;;0\r\n3;1;14:05;13:58;12;sales;300000;TLS\r\n");
  // RefreshNow reads the slot at once instead of waiting for the timer.
  f.RefreshNow();
  TWorkerTableModel& model = f.WorkerTable();
  QCOMPARE(model.rowCount(), 2);
  QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("进程号"));
  QCOMPARE(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("设定超时时间"));
  QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("休眠"));
  QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("运行"));
  QCOMPARE(model.index(1, 5).data().toString(), QStringLiteral("sales"));
  QCOMPARE(model.index(1, 7).data().toString(), QStringLiteral("TLS"));
  // A later text updates rows in place and appends new ones; an odd state shows as its number.
  QTRY_VERIFY(status.IsFree());
  // Record 3 updates row 1 in place. Record 4 is new and is appended as row 2. [main], missing
  // from this text, keeps row 0, which gives 3 rows.
  status.WriteText("4;7;15:00;;1;;0\r\n3;0;14:05;15:01;12;sales;300000\r\n");
  QTRY_COMPARE(model.rowCount(), 3);
  QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("休眠"));
  QCOMPARE(model.index(1, 3).data().toString(), QStringLiteral("15:01"));
  // The second record for 3 has only seven fields, so column 7 becomes empty.
  QCOMPARE(model.index(1, 7).data().toString(), QString());  // the encrypted client is gone
  QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("4"));
  QCOMPARE(model.index(2, 1).data().toString(), QStringLiteral("7"));
}

void FrameworkTest::consoleKeepsAtMost500Lines() {
  TConsoleLog log;
  for (int i = 0; i < 501; ++i) log.Append(QString::number(i));
  QCOMPARE(log.Count(), 500);
  QCOMPARE(log.Line(0), QStringLiteral("1"));
  QCOMPARE(log.Line(499), QStringLiteral("500"));
}

// The administrator runs the manager as root; the service runs as the account that
// owns its folder and must still open the slots.
void FrameworkTest::slotsMadeByRootAreTheServiceAccounts() {
  if (::geteuid() != 0) QSKIP("needs root");
  // The Bin folder is handed to this account, and the slots are checked after Make alone.
  constexpr uid_t kService = 65534;
  Harness h;
  QCOMPARE(::chown(h.tree.Bin().c_str(), kService, kService), 0);
  TQBFramework& f = h.Make();
  for (const std::string& slot : {f.SlotNames().Console(), f.SlotNames().Status()}) {
    struct stat st {};
    // Each slot's shared memory object is looked up under /dev/shm by the name SharedMemory gives
    // it.
    const std::string object = "/dev/shm" + SharedMemory::ObjectName(slot);
    QCOMPARE(::stat(object.c_str(), &st), 0);
    // The object must belong to the folder's owner and not to root, and be readable and writable
    // by owner and group only.
    QCOMPARE(st.st_uid, kService);
    QCOMPARE(st.st_mode & 0777, 0660u);
  }
}

QTEST_MAIN(FrameworkTest)
#include "tst_framework.moc"
