// A config.ini written by hand in GBK whose default server is named 廬山分部 (the
// second byte of 廬 is "]"), against a real data service: the configuration
// dialog shows the server's values, quick connect reaches its port, and neither
// the connect nor 应用 changes a byte of the file.
#include <QApplication>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "ModalHelper.h"
#include "RecordingDesktopFace.h"
#include "StudioStage.h"
#include "tests/platform/TempDir.h"
#include "workbench/core/StudioConfig.h"
#include "workbench/core/WorkbenchFolders.h"
#include "workbench/ui/ConfigDialog.h"
#include "workbench/ui/ConnectDialog.h"
#include "workbench/ui/FrmStudioMain.h"

namespace {

// 廬山分部 as GBK.
const std::string kBranchGb = "\x8F\x5D\xC9\xBD\xB7\xD6\xB2\xBF";
const QString kBranch = QStringLiteral("廬山分部");

// Every key the workbench writes is already there, so a save that keeps the
// file's layout gives the same bytes. svc points at a port nobody listens on.
std::string HandWritten(int port) {
  return "[server_list]\r\nserver.1=svc\r\nserver.2=" + kBranchGb +
         "\r\n\r\n"
         "[svc]\r\nserver_name=127.0.0.1\r\nserver_dbName=1\r\n\r\n" +
         scr::Utf8ToGb18030("; 总部之外的分部\r\n") + "[" + kBranchGb +
         "]\r\nserver_name=127.0.0.1\r\nserver_dbName=" + std::to_string(port) +
         "\r\nserver_dbUser=alice\r\nserver_dbPwd=s3cret\r\nserver_Note=" + kBranchGb +
         "\r\ninstance=demo\r\nserver_tls=disable\r\nserver_tlsCA=\r\n\r\n"
         "[default]\r\ndefault_server=" +
         kBranchGb +
         "\r\nserver_dbName=6081\r\n\r\n"
         "[log_options]\r\nlogpath=../log\r\nlogsize=0\r\nlogdistance=0\r\n";
}

}  // namespace

class StoredConfig : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qApp->setProperty("scr_no_startup_connect", true); }

  void handWrittenDefaultServerSurvives() {
    scr::test::StudioStage stage;
    QVERIFY2(stage.Start(false), stage.Error().c_str());
    const std::filesystem::path file = stage.ConfigFile().toStdString();
    const int port = std::stoi(TStudioConfig(stage.ConfigFile()).ConnectPort("svc").toStdString());
    const std::string stored = HandWritten(port);
    scr::test::WriteBytes(file, stored);
    QVERIFY(stored.find("[" + kBranchGb + "]") != std::string::npos);

    scr::TWorkbenchFolders::Instance().SetHome(stage.Home());
    TStudioConfig config(stage.ConfigFile());
    scr::test::TRecordingDesktopFace desktop;
    TFrmStudioMain window(config, &desktop);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Quick connect offers the default server and reaches its port.
    QString offered;
    scr::test::OnModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<TconnectDialog*>(modal);
      if (!dialog) return;
      offered = dialog->cmbServerIP->currentText();
      dialog->txtUserName->setText("alice");
      dialog->txtPassword->setText("s3cret");
      dialog->btnConnect->click();
    });
    QSignalSpy connected(&window.Handler(), &TStudioHandler::ConnectFinished);
    window.Handler().QuickConnect();
    QVERIFY(connected.wait(30000));
    QCOMPARE(offered, kBranch);
    QVERIFY2(connected.first().first().toBool(), qPrintable(desktop.messages.join("|")));
    QCOMPARE(window.TvMain->topLevelItemCount(), 1);
    QCOMPARE(scr::test::ReadBytes(file), stored);

    // The configuration dialog shows the server's values; 应用 writes them again.
    TConfigDialog dialog(config, &window);
    QString host, shownPort, user, note;
    scr::test::OnModal([&](QWidget* modal) {
      auto* shown = qobject_cast<TConfigDialog*>(modal);
      if (!shown) return;
      host = shown->txt_servername->text();
      shownPort = shown->txt_DbName->text();
      user = shown->txt_dbUser->text();
      note = shown->txt_note->text();
      shown->btnApply->setEnabled(true);
      shown->btnApply->click();
      shown->btnCancel->click();
    });
    dialog.Open(kBranch);
    QCOMPARE(host, QString("127.0.0.1"));
    QCOMPARE(shownPort, QString::number(port));
    QCOMPARE(user, QString("alice"));
    QCOMPARE(note, kBranch);
    QCOMPARE(scr::test::ReadBytes(file), stored);
  }
};

QTEST_MAIN(StoredConfig)
#include "tst_stored_config.moc"
