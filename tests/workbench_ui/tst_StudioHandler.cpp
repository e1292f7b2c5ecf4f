// The logic behind the main window without a widget: the handler driven through a
// scripted view against a real data service. Connecting (a failure, then the
// dialog again), the query commands, a cancel and the login the next command asks
// for, an instance that needs a login, reconnecting and disconnecting, and
// documents up and down.
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "StudioStage.h"
#include "tests/workbench_ui/RecordingDesktopFace.h"
#include "tests/workbench_ui/ScriptedStudioView.h"
#include "workbench/core/StudioConfig.h"
#include "workbench/core/StudioHandler.h"
#include "workbench/core/WorkbenchFolders.h"

using scr::test::TScriptedStudioView;

// The data service stage is started once for the whole class; the config, desktop, view and
// handler are rebuilt before each test.
class StudioHandlerTest : public QObject {
  Q_OBJECT

  scr::test::StudioStage stage_;
  std::unique_ptr<TStudioConfig> config_;
  std::unique_ptr<scr::test::TRecordingDesktopFace> desktop_;
  std::unique_ptr<TScriptedStudioView> view_;
  std::unique_ptr<TStudioHandler> handler_;

  TScriptedStudioView::Window& Active() { return view_->Active(); }

  // Connects the way --connect does: the stored login, one window on "demo".
  bool ConnectStored() {
    // The spy exists before ConnectTo, so a finish signal sent during the call is still caught;
    // success also needs the first window to be the active one.
    QSignalSpy done(handler_.get(), &TStudioHandler::ConnectFinished);
    handler_->ConnectTo("svc");
    return done.wait(30000) && done.first().first().toBool() && view_->active == 0;
  }
  // Puts the SQL in the active window's editor and returns only whether the command finished
  // within 60 seconds, not whether it succeeded.
  bool Command(TQueryCommand command, const QString& sql) {
    Active().editor = sql;
    QSignalSpy done(handler_.get(), &TStudioHandler::CommandFinished);
    handler_->Execute(command);
    return done.wait(60000);
  }
  // Takes Upload or Download as a member pointer, so both transfers share the same wait.
  bool Transfer(void (TStudioHandler::*start)()) {
    QSignalSpy done(handler_.get(), &TStudioHandler::CommandFinished);
    (handler_.get()->*start)();
    return done.wait(60000);
  }
  QString Messages() { return Active().messages.join('\n'); }

 private slots:
  void initTestCase() {
    // The stage's error text is the failure message.
    QVERIFY2(stage_.Start(false), stage_.Error().c_str());
    // A server where nothing listens.
    std::ofstream(stage_.ConfigFile().toStdString(), std::ios::binary | std::ios::app)
        << "[dead]\r\nserver_name=127.0.0.1\r\nserver_dbName=" << scr::test::FreePort() << "\r\n";
    scr::TWorkbenchFolders::Instance().SetHome(stage_.Home());
  }

  void init() {
    config_ = std::make_unique<TStudioConfig>(stage_.ConfigFile());
    desktop_ = std::make_unique<scr::test::TRecordingDesktopFace>();
    view_ = std::make_unique<TScriptedStudioView>();
    handler_ = std::make_unique<TStudioHandler>(*config_, *view_, *desktop_);
  }
  // The handler is dropped first, so it is gone before init replaces the config, view and desktop
  // it was built on.
  void cleanup() { handler_.reset(); }

  void connectsAfterAFailureAndRunsTheCommands() {
    // Before any connection, a new query only gives a message and opens no window.
    handler_->NewQuery();
    QCOMPARE(desktop_->messages, QStringList{"新建查询窗口之前，请先连接服务器!"});
    QVERIFY(view_->windows.empty());

    // The first answer fails on the dead server, so the dialog must be asked again and take the
    // second answer; both answers end up consumed.
    view_->connectAnswers = {TConnectChoice{"dead", "", ""},
                             TConnectChoice{"svc", "alice", "s3cret"}};
    QSignalSpy connected(handler_.get(), &TStudioHandler::ConnectFinished);
    handler_->QuickConnect();
    QVERIFY(connected.wait(30000));
    QVERIFY(connected.first().first().toBool());
    QVERIFY(view_->connecting.isEmpty());
    QVERIFY(view_->connectAnswers.empty());  // the dialog came again after the failure
    QVERIFY2(view_->statuses.filter(QStringLiteral("连接服务器失败")).size() == 1,
             qPrintable(view_->statuses.join('|')));
    QCOMPARE(view_->nodes, QStringList{"svc"});
    QCOMPARE(view_->selectable, QStringList{"svc"});
    QCOMPARE(view_->instanceItems, QStringList({"demo", "locked"}));
    QVERIFY(view_->controlsEnabled);

    handler_->NewQuery();
    QCOMPARE(view_->windows.size(), size_t(1));
    QCOMPARE(Active().caption, QStringLiteral("svc-命令窗口1"));
    handler_->TabChanged();
    QVERIFY(view_->toolbarShown);
    QCOMPARE(view_->instanceText, QString("demo"));

    // The first command asks for the login of its window; the others do not.
    view_->loginAnswers = {{"alice", "s3cret"}};
    // rows of -1 means the Result page is not shown; ok tells whether the single message starts
    // with the success text.
    const struct {
      TQueryCommand command;
      const char* sql;
      int rows;  // -1: no rows shown
      bool ok;
    } cases[] = {
        {TQueryCommand::Execute, "select 编号, 客户 from 订单 order by 编号", 3, true},
        {TQueryCommand::DataPack, " SELECT 编号 from 订单 where 编号 < 3", 2, true},
        {TQueryCommand::Execute, "update 订单 set 金额 = 金额 where 1 = 0", -1, true},
        {TQueryCommand::DataPack, "select * from 没有这张表", -1, false},
    };
    for (const auto& c : cases) {
      QVERIFY2(Command(c.command, c.sql), c.sql);
      const TScriptedStudioView::Window& w = Active();
      QCOMPARE(w.messages.size(), 1);
      QCOMPARE(w.messages[0].startsWith(QStringLiteral("执行命令成功，用时")), c.ok);
      QCOMPARE(w.shown.at(TResultPage::Result), c.rows >= 0);
      QVERIFY(w.shown.at(TResultPage::Messages));
      QVERIFY(!w.shown.at(TResultPage::Chart));
      if (c.rows < 0) continue;
      QCOMPARE(w.table->RowCount(), size_t(c.rows));
      QCOMPARE(w.recordInfo, QStringLiteral("记录数:") + QString::number(c.rows));
      QCOMPARE(w.front, TResultPage::Result);
    }
    // Across the four commands only the first one asked for the login, and that login renamed the
    // window's caption.
    QCOMPARE(view_->loginsAsked, 1);
    QCOMPARE(view_->loginFor, QString("svc:demo"));
    QCOMPARE(Active().caption, QStringLiteral("svc:demo - 查询0"));
    QVERIFY(view_->controlsEnabled);

    // A blank instance choice gets a message instead of running the command.
    view_->instanceText = " ";
    handler_->Execute(TQueryCommand::Execute);
    QCOMPARE(desktop_->messages.last(), QStringLiteral("请选择具体的实例!"));
  }

  void cancelDropsTheConnectionAndTheNextCommandLogsOnAgain() {
    QVERIFY(ConnectStored());
    const TStudioView::Face face = Active().face;
    // A recursive count meant to run long enough to be cancelled while it is still running.
    Active().editor =
        "select count(*) from (with recursive c(x) as (select 1 union all select x + 1 from c "
        "where x < 2000000000) select x from c)";
    QSignalSpy done(handler_.get(), &TStudioHandler::CommandFinished);
    handler_->Execute(TQueryCommand::Execute);
    QVERIFY(handler_->IsBusy(face));
    QVERIFY(!view_->controlsEnabled);
    // Waits until the server thread is really running this window's command, so the cancel reaches
    // a running command.
    QTRY_VERIFY_WITH_TIMEOUT(face->server->Thread().IsRunning(face->id), 30000);
    handler_->CancelActive();
    QVERIFY(done.wait(30000));
    QVERIFY2(Messages().contains(QStringLiteral("命令已取消")), qPrintable(Messages()));
    QCOMPARE(view_->Status(), QStringLiteral("服务器未连接!"));
    // Cancelling dropped the connection, and the server's node is marked disconnected.
    QCOMPARE(view_->connectedMarks["svc"], false);
    QVERIFY(view_->controlsEnabled);

    // Connected again, the instance needs its login again.
    view_->loginAnswers = {{"alice", "s3cret"}};
    // The next command reconnects and asks for the instance's login again, so this test's ask
    // count is 1.
    QVERIFY(Command(TQueryCommand::Execute, "select 1"));
    QCOMPARE(view_->loginsAsked, 1);
    QVERIFY2(Messages().startsWith(QStringLiteral("执行命令成功，用时")), qPrintable(Messages()));

    // An instance with an account: a wrong password fails the open, the right one
    // opens it; a cancelled login sends nothing.
    view_->instanceText = "locked";
    // A wrong password for the locked instance fails the open, and the Messages page comes to the
    // front.
    view_->loginAnswers = {{"alice", "wrong"}};
    QVERIFY(Command(TQueryCommand::Execute, "select 1"));
    QVERIFY2(Messages().startsWith(QStringLiteral("打开实例失败！")), qPrintable(Messages()));
    QCOMPARE(Active().front, TResultPage::Messages);
    view_->loginAnswers = {{"alice", "s3cret"}};
    QVERIFY(Command(TQueryCommand::Execute, "select 2"));
    QVERIFY2(Messages().startsWith(QStringLiteral("执行命令成功，用时")), qPrintable(Messages()));
    QCOMPARE(Active().caption, QStringLiteral("svc:locked - 查询0"));
    view_->instanceText = "demo";
    // Switching back to demo asks for a login again; no answer is left, so the login is cancelled
    // and the window is not busy.
    const int asked = view_->loginsAsked;
    Active().editor = "select 3";
    handler_->Execute(TQueryCommand::Execute);
    QCOMPARE(view_->loginsAsked, asked + 1);
    QVERIFY(!handler_->IsBusy(face));
  }

  void reconnectAndDisconnect() {
    // The second window on the same server shares the first one's server object.
    QVERIFY(ConnectStored());
    handler_->NewQuery();
    QCOMPARE(view_->windows.size(), size_t(2));
    QCOMPARE(view_->windows[1].caption, QStringLiteral("svc-命令窗口2"));
    QCOMPARE(view_->windows[0].face->server, view_->windows[1].face->server);

    view_->selected = "svc";
    handler_->TreeClicked();
    QCOMPARE(view_->Status(), QStringLiteral("服务器已连接!"));
    QSignalSpy connected(handler_.get(), &TStudioHandler::ConnectFinished);
    handler_->Reconnect();
    QVERIFY(connected.wait(30000));
    QCOMPARE(view_->Status(), QStringLiteral("服务器重新连接成功!"));
    QCOMPARE(view_->instanceItems, QStringList({"demo", "locked"}));

    // Both windows share the connection: both go with it.
    handler_->DisconnectSelected();
    QVERIFY(view_->windows.empty());
    QVERIFY(view_->nodes.isEmpty());
    QVERIFY(!view_->toolbarShown);
    QCOMPARE(view_->Status(), QStringLiteral("服务器未连接!"));
    QCOMPARE(handler_->Servers().ServerCount(), 0);
  }

  void documentsUpAndDown() {
    QVERIFY(ConnectStored());
    // 256 KiB plus 3 bytes from a fixed seed, so the content repeats between runs and the length
    // is not a multiple of 1024.
    QByteArray bytes(256 * 1024 + 3, Qt::Uninitialized);
    QRandomGenerator generator(11);
    for (char& b : bytes) b = static_cast<char>(generator.generate());
    const auto upload = stage_.Root() / "文档.bin";
    {
      QFile file(QString::fromStdString(upload.string()));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    }
    view_->upload = TUploadChoice{QString::fromStdString(upload.string()), QString(), 1};
    QVERIFY(Transfer(&TStudioHandler::Upload));
    QVERIFY2(Active().messages.value(0).startsWith(QStringLiteral("上传文件成功，用时")),
             qPrintable(Messages()));
    const QString prefix = QStringLiteral("生成新的文件ID为: ");
    QVERIFY(Active().messages.value(1).startsWith(prefix));
    // The new document's id is the rest of the second message after the prefix, and it must match
    // the id given to the view.
    const QString id = Active().messages.value(1).mid(prefix.size());
    QVERIFY(!id.isEmpty());
    QCOMPARE(view_->documentId, id);

    const auto folder = stage_.Root() / "取回";
    std::filesystem::create_directories(folder);
    // The download goes into an empty folder, so the single file found there must be the fetched
    // document, byte for byte equal.
    view_->download = TDownloadChoice{id, QString::fromStdString(folder.string())};
    QVERIFY(Transfer(&TStudioHandler::Download));
    QVERIFY2(Messages().contains(QStringLiteral("获取文件成功！用时")), qPrintable(Messages()));
    std::vector<std::filesystem::path> fetched;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      fetched.push_back(entry.path());
    QCOMPARE(fetched.size(), size_t(1));
    QFile file(QString::fromStdString(fetched[0].string()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == bytes);

    // A cancelled dialog sends nothing.
    QSignalSpy done(handler_.get(), &TStudioHandler::CommandFinished);
    // The upload answer was used up, so this call returns without starting a transfer; the count
    // is checked at once.
    handler_->Upload();
    QVERIFY(!handler_->IsBusy(Active().face));
    QCOMPARE(done.count(), 0);
  }
};

// No QApplication widgets are needed because the view is scripted, so a GUI-less test main is
// enough.
QTEST_GUILESS_MAIN(StudioHandlerTest)
#include "tst_StudioHandler.moc"
