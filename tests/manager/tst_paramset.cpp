// The parameter dialog: when confirming asks for a restart, each check with its
// message and page, and what conf.ini holds afterwards.
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include "ManagerFixture.h"
#include "common/LBCipher.h"
#include "common/TextCodec.h"
#include "manager/core/ParamSetHandler.h"
#include "manager/ui/FrmParamSet.h"
#include "platform/IniFile.h"

using namespace scr;
using namespace scr::test;

Q_DECLARE_METATYPE(std::function<void(ParamFields&)>)

namespace {

using Edit = std::function<void(ParamFields&)>;

// A file as the dialog itself would leave it: hold time equal to the wait time, the
// shown maximum equal to the service's limit, MinMem 0 or 1.
const char* const kMatching =
    "[Params]\nGSFLAG=\nGSName=\nServerIP=\nLoginID=\nLoginPassword=\nTransPort=6081\n"
    "TransMaxLink=200\nTransMaxWaitTime=300\nTransMaxHoldTime=300\nRunWithWindows=1\n"
    "StartMin=1\nStartTransService=1\nRemoteService=0\nODBCDSN=\nDataBaseName=\n"
    "DataBaseIP=\nDataBaseLoginID=\nDataBasePassword=\nAgentPort=6082\nBuffer_Size=8192\n"
    "MinMem=0\nDataBaseConnectionName=\nTimeOut=60\nMaxConnections=200\nCompressLevel=auto\n"
    "FirstPackageTimeout=10\nMaxConnectionsPerAddress=0\nTransBindAddress=\nTlsPort=0\n"
    "TlsCertificate=\nTlsKey=\nTlsClientCA=";

std::string Value(const fs::path& file, const char* key) {
  IniFile ini(file);
  return ini.ReadString("Params", key, "<missing>");
}

QString Shown(const std::string& plain) {
  return QString::fromStdString(TLBCipher().EncipherText(plain));
}

}  // namespace

class ParamSetTest : public QObject {
  Q_OBJECT
 private slots:
  void confirmation_data();
  void confirmation();
  void checksInOrder_data();
  void checksInOrder();
  void fileKeepsForeignKeysCommentsAndTimeOut();
  void dialogShowsTheHiddenPageOfAFailedCheck();
};

void ParamSetTest::confirmation_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<Edit>("edit");
  QTest::addColumn<bool>("restart");
  QTest::addColumn<QStringList>("saved");  // key=value pairs expected afterwards

  const QString matching = QString::fromUtf8(kMatching);
  QTest::newRow("unchanged, matching file") << matching << Edit([](ParamFields&) {}) << false
                                            << QStringList{"TransMaxHoldTime=300", "MinMem=0"};
  QTest::newRow("unchanged, defaults") << QString() << Edit([](ParamFields&) {}) << true
                                       << QStringList{"TransMaxHoldTime=300", "TransMaxLink=200"};
  QTest::newRow("buffer only") << matching << Edit([](ParamFields& f) { f.bufferSize = 65536; })
                               << false << QStringList{"Buffer_Size=65536"};
  QTest::newRow("time-out 30") << matching << Edit([](ParamFields& f) { f.maxFree = "30"; }) << true
                               << QStringList{"TransMaxWaitTime=30", "TransMaxHoldTime=30"};
  QTest::newRow("MinMem 60") << QString(kMatching).replace("MinMem=0", "MinMem=60")
                             << Edit([](ParamFields& f) { QVERIFY(!f.minMem); }) << true
                             << QStringList{"MinMem=0"};
  QTest::newRow("MinMem ticked") << matching << Edit([](ParamFields& f) { f.minMem = true; })
                                 << true << QStringList{"MinMem=1"};
  QTest::newRow("port") << matching << Edit([](ParamFields& f) { f.port = " 7000 "; }) << true
                        << QStringList{"TransPort=7000"};
  QTest::newRow("name of the company only")
      << matching << Edit([](ParamFields& f) { f.gsName = "某公司"; }) << false
      << QStringList{"GSName=某公司"};
  const QString password = "LoginPassword=" + Shown("abc");
  QTest::newRow("unchanged login password")
      << QString(kMatching).replace("LoginPassword=", password)
      << Edit([](ParamFields& f) { QCOMPARE(f.loginPassword, Shown("abc")); }) << false
      << QStringList{password};
  QTest::newRow("changed login password")
      << QString(kMatching).replace("LoginPassword=", password)
      << Edit([](ParamFields& f) { f.loginPassword = Shown("xyz"); }) << true
      << QStringList{"LoginPassword=" + Shown("xyz")};
  QTest::newRow("empty server address saved enciphered")
      << matching << Edit([](ParamFields& f) { QCOMPARE(f.serverIp, Shown("")); }) << false
      << QStringList{"ServerIP=" + Shown("")};
}

void ParamSetTest::confirmation() {
  QFETCH(QString, file);
  QFETCH(Edit, edit);
  QFETCH(bool, restart);
  QFETCH(QStringList, saved);
  ServiceTree tree;
  const fs::path conf = tree.Bin() / "conf.ini";
  if (!file.isEmpty()) ServiceTree::WriteGb(conf, file.toStdString());

  TParamSetHandler handler(conf);
  ParamFields fields = handler.Show();
  QCOMPARE(fields.maxLink, QStringLiteral("200"));
  edit(fields);
  const auto outcome = handler.Confirm(fields);
  QVERIFY(outcome.ok);
  QCOMPARE(outcome.restart, restart);
  for (const QString& pair : saved) {
    const QStringList kv = pair.split('=');
    QCOMPARE(QString::fromStdString(Value(conf, kv[0].toUtf8().constData())),
             pair.mid(kv[0].size() + 1));
  }
  // Loading what was saved shows the same fields again.
  ParamFields again = TParamSetHandler(conf).Show();
  QCOMPARE(again.loginPassword, fields.loginPassword.trimmed());
  QCOMPARE(again.serverIp, fields.serverIp.trimmed());
}

void ParamSetTest::checksInOrder_data() {
  QTest::addColumn<Edit>("edit");
  QTest::addColumn<QString>("message");
  QTest::addColumn<int>("page");
  auto remote = [](std::function<void(ParamFields&)> clear) {
    return Edit([clear](ParamFields& f) {
      f.remoteService = true;
      f.gsFlag = "G";
      f.serverIp = "ip";
      f.agentPort = "6082";
      f.timeOut = "60";
      f.loginId = "u";
      clear(f);
    });
  };
  const int r = TParamSetHandler::kRemotePage;
  QTest::newRow("company id") << remote([](ParamFields& f) { f.gsFlag = "  "; })
                              << QStringLiteral("公司ＩＤ不能为空！") << r;
  QTest::newRow("agent address") << remote([](ParamFields& f) { f.serverIp = ""; })
                                 << QStringLiteral("远程代理服务器IP不能为空！") << r;
  QTest::newRow("agent port") << remote([](ParamFields& f) { f.agentPort = ""; })
                              << QStringLiteral("端    口不能为空！") << r;
  QTest::newRow("agent time-out") << remote([](ParamFields& f) { f.timeOut = ""; })
                                  << QStringLiteral("最大超时时间(秒)不能为空！") << r;
  QTest::newRow("agent login") << remote([](ParamFields& f) { f.loginId = ""; })
                               << QStringLiteral("登录用户不能为空！") << r;
  QTest::newRow("remote fields unchecked when off") << Edit([](ParamFields& f) {
    f.gsFlag = "";
    f.port = "";
  }) << QStringLiteral("传输服务绑定的端口不能为空！")
                                                    << int(TParamSetHandler::kPortPage);
  QTest::newRow("port range") << Edit([](ParamFields& f) { f.port = "70000"; })
                              << QStringLiteral("传输服务绑定的端口必须在1到65535之间！")
                              << int(TParamSetHandler::kPortPage);
  QTest::newRow("max clients empty") << Edit([](ParamFields& f) { f.maxLink = ""; })
                                     << QStringLiteral("服务器最大客户端数不能为空！") << 0;
  QTest::newRow("max clients text") << Edit([](ParamFields& f) { f.maxLink = "abc"; })
                                    << QStringLiteral("服务器最大客户端数必须输入数值！") << 0;
  QTest::newRow("time-out empty") << Edit([](ParamFields& f) { f.maxFree = ""; })
                                  << QStringLiteral("客户端未请求的最大时间不能为空！") << 0;
  QTest::newRow("time-out text") << Edit([](ParamFields& f) { f.maxFree = "x"; })
                                 << QStringLiteral("客户端未请求的最大时间必须输入数值！") << 0;
  QTest::newRow("time-out zero") << Edit([](ParamFields& f) { f.maxFree = "0"; })
                                 << QStringLiteral("客户端未请求的最大时间必须在1到2147483之间！")
                                 << 0;
}

void ParamSetTest::checksInOrder() {
  QFETCH(Edit, edit);
  QFETCH(QString, message);
  QFETCH(int, page);
  ServiceTree tree;
  const fs::path conf = tree.Bin() / "conf.ini";
  ServiceTree::WriteGb(conf, kMatching);
  const std::string before = ServiceTree::ReadBytes(conf);
  TParamSetHandler handler(conf);
  ParamFields fields = handler.Show();
  edit(fields);
  const auto outcome = handler.Confirm(fields);
  QVERIFY(!outcome.ok);
  QCOMPARE(outcome.message, message);
  QCOMPARE(outcome.page, page);
  QCOMPARE(ServiceTree::ReadBytes(conf), before);
}

void ParamSetTest::fileKeepsForeignKeysCommentsAndTimeOut() {
  ServiceTree tree;
  const fs::path conf = tree.Bin() / "conf.ini";
  ServiceTree::WriteGb(
      conf, std::string("; 本机的服务参数\n") + kMatching + "\nCompressLevel=6\n[Other]\nkey=值");
  std::string text = ServiceTree::ReadGb(conf);
  text.replace(text.find("TimeOut=60"), 10, "TimeOut=45");
  ServiceTree::WriteGb(conf, text);

  TParamSetHandler handler(conf);
  ParamFields fields = handler.Show();
  fields.gsName = QStringLiteral("某公司");
  fields.timeOut = "99";
  QVERIFY(handler.Confirm(fields).ok);
  const std::string bytes = ServiceTree::ReadBytes(conf);
  QVERIFY(bytes.find(Utf8ToGb18030("GSName=某公司")) != std::string::npos);
  const std::string saved = Gb18030ToUtf8(bytes);
  for (const char* kept : {"; 本机的服务参数", "CompressLevel=6", "[Other]", "key=值", "TimeOut=45",
                           "MaxConnections=200"}) {
    QVERIFY2(saved.find(kept) != std::string::npos, kept);
  }
  QVERIFY(saved.find("\r\n") != std::string::npos);
  QVERIFY(saved.find("GSFLAG=") < saved.find("TransPort="));
  QVERIFY(saved.find("TransPort=") < saved.find("MinMem="));
}

void ParamSetTest::dialogShowsTheHiddenPageOfAFailedCheck() {
  ServiceTree tree;
  const fs::path conf = tree.Bin() / "conf.ini";
  ServiceTree::WriteGb(
      conf, QString(kMatching).replace("RemoteService=0", "RemoteService=1").toStdString());
  PromptRecorder prompts;
  TfrmParamSet dialog(conf);
  QCOMPARE(dialog.findChild<QSpinBox*>("txt_maxfree")->value(), 300);
  QVERIFY(!dialog.Pages()->isTabVisible(TParamSetHandler::kRemotePage));
  dialog.bbOKClick();
  QCOMPARE(prompts.messages, QStringList{QStringLiteral("公司ＩＤ不能为空！")});
  QVERIFY(dialog.Pages()->isTabVisible(TParamSetHandler::kRemotePage));
  QCOMPARE(dialog.Pages()->currentIndex(), int(TParamSetHandler::kRemotePage));
  QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

QTEST_MAIN(ParamSetTest)
#include "tst_paramset.moc"
