// The parameter dialog: when confirming asks for a restart, each check with its
// message and page, and what conf.ini holds afterwards.
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include "ManagerFixture.h"
#include "common/LBCipher.h"
#include "common/TextCodec.h"
#include "manager/core/ParamSetHandler.h"
#include "manager/ui/FrmParamSet.h"
#include "platform/IniFile.h"
#include "tests/support/TestCertificates.h"

using namespace scr;
using namespace scr::test;

// QTest::addColumn needs a registered metatype, and this lets a data column carry a std::function
// edit that runs on the fields returned by Show() before Confirm.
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
    "TlsCertificate=\nTlsKey=\nTlsClientCA=\nMetricsPort=0\nMetricsBindAddress=127.0.0.1";

// A key missing from the Params section reads as "<missing>", so a key that was never written
// fails its comparison with a visible value.
std::string Value(const fs::path& file, const char* key) {
  IniFile ini(file);
  return ini.ReadString("Params", key, "<missing>");
}

// This is the enciphered text that fields and conf.ini carry for the login password and server
// address. Comparisons use it instead of the plain text.
QString Shown(const std::string& plain) {
  return QString::fromStdString(TLBCipher().EncipherText(plain));
}

// TLS files of the tests: certificates of a test CA, and files that are wrong in
// one way each.
struct TlsFiles {
  // The folder name carries the process id, so concurrent runs of this test do not share TLS
  // files.
  fs::path folder = fs::temp_directory_path() / ("scr_paramset_tls_" + std::to_string(getpid()));
  // This member is declared after folder, so folder is already set when the certificates are
  // created in it.
  TestCertificates certificates{folder};
  QString Cert() const { return QString::fromStdString(certificates.ServiceCertificate()); }
  QString Key() const { return QString::fromStdString(certificates.ServiceKey()); }
  QString OtherKey() const { return QString::fromStdString(certificates.ClientKey()); }
  QString Ca() const { return QString::fromStdString(certificates.Ca()); }
  QString NotPem() const { return QString::fromStdString((folder / "notpem.pem").string()); }
  QString OpenKey() const { return QString::fromStdString((folder / "open.key").string()); }
  // Make fails if the certificates could not be made. It then writes notpem.pem with plain text
  // and copies the service key to open.key. chmod 0644 opens open.key to group and others for the
  // "key open to others" row.
  bool Make() const {
    if (!certificates.Ok()) return false;
    ServiceTree::WriteGb(folder / "notpem.pem", "not a certificate");
    fs::copy_file(certificates.ServiceKey(), folder / "open.key",
                  fs::copy_options::overwrite_existing);
    return ::chmod((folder / "open.key").c_str(), 0644) == 0;
  }
  // The whole folder, certificates and the two odd files included, is removed with the harness.
  ~TlsFiles() { fs::remove_all(folder); }
};
// The edit lambdas capture nothing, so they reach the TLS files through this pointer. It is set in
// initTestCase and cleared in cleanupTestCase, and is dereferenced only when an edit runs inside a
// test function.
const TlsFiles* tls = nullptr;

// A TLS port with the test's certificate and key.
void WithTls(ParamFields& f) {
  // 6443 differs from TransPort=6081 in kMatching, so rows built on WithTls do not trip the check
  // that the TLS port must not equal the plain port.
  f.tlsPort = "6443";
  f.tlsCertificate = tls->Cert();
  f.tlsKey = tls->Key();
}

}  // namespace

class ParamSetTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void confirmation_data();
  void confirmation();
  void checksInOrder_data();
  void checksInOrder();
  void fileKeepsForeignKeysCommentsAndTimeOut();
  void dialogShowsTheHiddenPageOfAFailedCheck();
  void networkPageFocusesTheFailedFieldAndFollowsTheLimit();
  void filesTheServiceAccountCannotRead();

 private:
  // This owns the TLS files for the whole test case. Resetting it in cleanupTestCase deletes their
  // folder.
  std::unique_ptr<TlsFiles> tlsFiles_;
};

void ParamSetTest::initTestCase() {
  tlsFiles_ = std::make_unique<TlsFiles>();
  // If the certificates cannot be made, initTestCase fails and the rows needing TLS files do not
  // run.
  QVERIFY2(tlsFiles_->Make(), "cannot make the test certificates (openssl)");
  tls = tlsFiles_.get();
}

void ParamSetTest::cleanupTestCase() {
  tls = nullptr;
  tlsFiles_.reset();
}

// An empty "file" writes no conf.ini, so the handler starts from its defaults. "restart" is the
// expected outcome.restart after Confirm.
void ParamSetTest::confirmation_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<Edit>("edit");
  QTest::addColumn<bool>("restart");
  QTest::addColumn<QStringList>("saved");  // key=value pairs expected afterwards

  const QString matching = QString::fromUtf8(kMatching);
  QTest::newRow("unchanged, matching file") << matching << Edit([](ParamFields&) {}) << false
                                            << QStringList{"TransMaxHoldTime=300", "MinMem=0"};
  // With no file the defaults still show 200 clients and a 300 second hold time. Confirming them
  // asks for a restart, unlike the unchanged matching file.
  QTest::newRow("unchanged, defaults") << QString() << Edit([](ParamFields&) {}) << true
                                       << QStringList{"TransMaxHoldTime=300", "TransMaxLink=200"};
  QTest::newRow("buffer only") << matching << Edit([](ParamFields& f) { f.bufferSize = 65536; })
                               << false << QStringList{"Buffer_Size=65536"};
  // One field, maxFree, sets both the wait time and the hold time. 30 is written to
  // TransMaxWaitTime and TransMaxHoldTime.
  QTest::newRow("time-out 30") << matching << Edit([](ParamFields& f) { f.maxFree = "30"; }) << true
                               << QStringList{"TransMaxWaitTime=30", "TransMaxHoldTime=30"};
  // A file holding MinMem=60 shows an unticked box, which the edit asserts. The box is saved back
  // as MinMem=0, and this row expects a restart.
  QTest::newRow("MinMem 60") << QString(kMatching).replace("MinMem=0", "MinMem=60")
                             << Edit([](ParamFields& f) { QVERIFY(!f.minMem); }) << true
                             << QStringList{"MinMem=0"};
  QTest::newRow("MinMem ticked") << matching << Edit([](ParamFields& f) { f.minMem = true; })
                                 << true << QStringList{"MinMem=1"};
  // The port is given with spaces around it and saved trimmed, as TransPort=7000.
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
  QTest::newRow("compress level 1") << matching << Edit([](ParamFields& f) { f.compressLevel = 1; })
                                    << true << QStringList{"CompressLevel=1"};
  QTest::newRow("connection limit follows into the shown figure")
      << matching << Edit([](ParamFields& f) {
           f.maxConnections = 50;
           f.maxLink = "50";
         })
      << true << QStringList{"MaxConnections=50", "TransMaxLink=50"};
  // Network values the user leaves alone keep their file text: "AUTO", an empty TlsPort and the
  // bind address. Show reports "AUTO" as compressLevel -1, which the edit asserts.
  QTest::newRow("unchanged network values keep their text")
      << QString(kMatching)
             .replace("CompressLevel=auto", "CompressLevel=AUTO")
             .replace("TransBindAddress=", "TransBindAddress=127.0.0.1")
             .replace("TlsPort=0", "TlsPort=")
      << Edit([](ParamFields& f) { QCOMPARE(f.compressLevel, -1); }) << false
      << QStringList{"CompressLevel=AUTO", "TlsPort=", "TransBindAddress=127.0.0.1"};
  // A first-package time-out of 0 in the file is kept as 0 even when another network value, the
  // per-address limit, changes.
  QTest::newRow("first package limit off stays off")
      << QString(kMatching).replace("FirstPackageTimeout=10", "FirstPackageTimeout=0")
      << Edit([](ParamFields& f) { f.maxConnectionsPerAddress = 50; }) << true
      << QStringList{"FirstPackageTimeout=0", "MaxConnectionsPerAddress=50"};
  // A plain port of 0 is accepted here because a TLS port with its certificate, key and client CA
  // is set.
  QTest::newRow("TLS port with its files, plain port off") << matching << Edit([](ParamFields& f) {
    WithTls(f);
    f.tlsClientCA = tls->Ca();
    f.port = "0";
  }) << true << QStringList{"TlsPort=6443", "TransPort=0"};
  // Clearing the TLS port field saves TlsPort=0, not an empty value.
  QTest::newRow("TLS port turned off")
      << QString(kMatching).replace("TlsPort=0", "TlsPort=6443")
      << Edit([](ParamFields& f) { f.tlsPort = ""; }) << true << QStringList{"TlsPort=0"};
  // Even an unchanged empty server address is compared and saved in its enciphered form,
  // Shown("").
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
  // Every row, defaults included, must show "200" as the maximum client count before its edit
  // runs.
  QCOMPARE(fields.maxLink, QStringLiteral("200"));
  edit(fields);
  const auto outcome = handler.Confirm(fields);
  QVERIFY(outcome.ok);
  QCOMPARE(outcome.restart, restart);
  for (const QString& pair : saved) {
    // The value is taken with mid after the first '=' rather than from kv[1]. An expected value
    // that itself contains '=' still compares whole.
    const QStringList kv = pair.split('=');
    QCOMPARE(QString::fromStdString(Value(conf, kv[0].toUtf8().constData())),
             pair.mid(kv[0].size() + 1));
  }
  // Loading what was saved shows the same fields again.
  ParamFields again = TParamSetHandler(conf).Show();
  // A second handler reading the saved file must show the trimmed values again. This checks that
  // Confirm writes the password and address in a form Show reads back.
  QCOMPARE(again.loginPassword, fields.loginPassword.trimmed());
  QCOMPARE(again.serverIp, fields.serverIp.trimmed());
}

void ParamSetTest::checksInOrder_data() {
  QTest::addColumn<Edit>("edit");
  QTest::addColumn<QString>("message");
  QTest::addColumn<int>("page");
  QTest::addColumn<QString>("field");
  // Every remote field is filled with an acceptable value and then one is cleared. Each row fails
  // on the cleared field alone. All of them report the ckbRemoteService control rather than the
  // empty field.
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
                              << QStringLiteral("公司ＩＤ不能为空！") << r
                              << QStringLiteral("ckbRemoteService");
  QTest::newRow("agent address") << remote([](ParamFields& f) { f.serverIp = ""; })
                                 << QStringLiteral("远程代理服务器IP不能为空！") << r
                                 << QStringLiteral("ckbRemoteService");
  QTest::newRow("agent port") << remote([](ParamFields& f) { f.agentPort = ""; })
                              << QStringLiteral("端    口不能为空！") << r
                              << QStringLiteral("ckbRemoteService");
  QTest::newRow("agent time-out") << remote([](ParamFields& f) { f.timeOut = ""; })
                                  << QStringLiteral("最大超时时间(秒)不能为空！") << r
                                  << QStringLiteral("ckbRemoteService");
  QTest::newRow("agent login") << remote([](ParamFields& f) { f.loginId = ""; })
                               << QStringLiteral("登录用户不能为空！") << r
                               << QStringLiteral("ckbRemoteService");
  // RemoteService=0 in kMatching, so the empty company id is not reported. The first failure is
  // the empty plain port, reported on the port page.
  QTest::newRow("remote fields unchecked when off") << Edit([](ParamFields& f) {
    f.gsFlag = "";
    f.port = "";
  }) << QStringLiteral("传输服务绑定的端口不能为空！")
                                                    << int(TParamSetHandler::kPortPage)
                                                    << QStringLiteral("txt_port");
  // 70000 lies above 65535, the top of the 1 to 65535 range in the message.
  QTest::newRow("port range") << Edit([](ParamFields& f) { f.port = "70000"; })
                              << QStringLiteral("传输服务绑定的端口必须在1到65535之间！")
                              << int(TParamSetHandler::kPortPage) << QStringLiteral("txt_port");
  // Maximum clients and the time-out are checked on page 0, with a separate message for empty and
  // for non-numeric text.
  QTest::newRow("max clients empty")
      << Edit([](ParamFields& f) { f.maxLink = ""; })
      << QStringLiteral("服务器最大客户端数不能为空！") << 0 << QStringLiteral("txt_maxlink");
  QTest::newRow("max clients text")
      << Edit([](ParamFields& f) { f.maxLink = "abc"; })
      << QStringLiteral("服务器最大客户端数必须输入数值！") << 0 << QStringLiteral("txt_maxlink");
  QTest::newRow("time-out empty") << Edit([](ParamFields& f) { f.maxFree = ""; })
                                  << QStringLiteral("客户端未请求的最大时间不能为空！") << 0
                                  << QStringLiteral("txt_maxfree");
  QTest::newRow("time-out text") << Edit([](ParamFields& f) { f.maxFree = "x"; })
                                 << QStringLiteral("客户端未请求的最大时间必须输入数值！") << 0
                                 << QStringLiteral("txt_maxfree");
  // 0 lies below the range 1 to 2147483, so it is reported even though it is numeric.
  QTest::newRow("time-out zero") << Edit([](ParamFields& f) { f.maxFree = "0"; })
                                 << QStringLiteral("客户端未请求的最大时间必须在1到2147483之间！")
                                 << 0 << QStringLiteral("txt_maxfree");

  // The page "网络与安全"; %TLS% stands for the folder of the test's TLS files, %BIN%
  // for that of conf.ini.
  const int n = TParamSetHandler::kNetworkPage;
  // The lambda calls newRow immediately, so capturing n by reference cannot outlive it. Every row
  // it adds expects the network page.
  auto net = [&](const char* name, Edit edit, const char* message, const char* field) {
    QTest::newRow(name) << edit << QString::fromUtf8(message) << n << QString::fromLatin1(field);
  };
  net(
      "connection limit", [](ParamFields& f) { f.maxConnections = 0; },
      "最大连接数必须在1到10000之间！", "spnMaxConnections");
  net(
      "per-address limit", [](ParamFields& f) { f.maxConnectionsPerAddress = -1; },
      "每个地址的最大连接数必须在0到10000之间！", "spnMaxConnectionsPerAddress");
  // Addresses are separated by commas, and the message names only the one that failed, not the
  // whole list.
  net(
      "bind address of another host",
      [](ParamFields& f) { f.bindAddress = "127.0.0.1, 192.0.2.1"; },
      "绑定地址<192.0.2.1>不是本机的地址！", "txtBindAddress");
  // A name that does not resolve to an address of this host gets the same message, naming the name
  // itself.
  net(
      "bind address no address", [](ParamFields& f) { f.bindAddress = "no.such.host.invalid"; },
      "绑定地址<no.such.host.invalid>不是本机的地址！", "txtBindAddress");
  QTest::newRow("plain port off without TLS")
      << Edit([](ParamFields& f) { f.port = "0"; })
      << QStringLiteral("传输服务绑定的端口为0(关闭)时必须设定加密端口！")
      << int(TParamSetHandler::kPortPage) << QStringLiteral("txt_port");
  net(
      "TLS port range", [](ParamFields& f) { f.tlsPort = "70000"; }, "加密端口必须在1到65535之间！",
      "txtTlsPort");
  net(
      "TLS port is the plain port", [](ParamFields& f) { f.tlsPort = "6081"; },
      "加密端口不能与传输服务绑定的端口相同！", "txtTlsPort");
  // A TLS port alone fails first on the empty certificate, before the key is looked at.
  net(
      "certificate empty", [](ParamFields& f) { f.tlsPort = "6443"; }, "证书文件不能为空！",
      "txtTlsCertificate");
  // The relative name missing.pem is reported as a path in conf.ini's folder, %BIN%.
  net(
      "certificate missing",
      [](ParamFields& f) {
        WithTls(f);
        f.tlsCertificate = "missing.pem";
      },
      "证书文件<%BIN%/missing.pem>不存在！", "txtTlsCertificate");
  net(
      "certificate not PEM",
      [](ParamFields& f) {
        WithTls(f);
        f.tlsCertificate = tls->NotPem();
      },
      "证书文件<%TLS%/notpem.pem>不是PEM格式的证书！", "txtTlsCertificate");
  // A key field holding only a space counts as empty.
  net(
      "key empty",
      [](ParamFields& f) {
        WithTls(f);
        f.tlsKey = " ";
      },
      "私钥文件不能为空！", "txtTlsKey");
  net(
      "key not PEM",
      [](ParamFields& f) {
        WithTls(f);
        f.tlsKey = tls->NotPem();
      },
      "私钥文件<%TLS%/notpem.pem>不是PEM格式的私钥！", "txtTlsKey");
  // open.key has mode 0644. The check rejects a key that users other than its owner can read,
  // naming the file.
  net(
      "key open to others",
      [](ParamFields& f) {
        WithTls(f);
        f.tlsKey = tls->OpenKey();
      },
      "私钥文件<%TLS%/open.key>其他用户也能读取，服务将拒绝使用它！请只允许其所有者读取(chmod "
      "600)。",
      "txtTlsKey");
  // OtherKey is the client's key. It is a valid PEM key, but it does not pair with the service
  // certificate.
  net(
      "key of another certificate",
      [](ParamFields& f) {
        WithTls(f);
        f.tlsKey = tls->OtherKey();
      },
      "私钥文件与证书文件不匹配！", "txtTlsKey");
  // Only the client CA is replaced. The certificate and key from WithTls pass, so this check is
  // reached last.
  net(
      "client CA not PEM",
      [](ParamFields& f) {
        WithTls(f);
        f.tlsClientCA = tls->NotPem();
      },
      "客户端CA证书<%TLS%/notpem.pem>不是PEM格式的证书！", "txtTlsClientCA");
}

void ParamSetTest::checksInOrder() {
  QFETCH(Edit, edit);
  QFETCH(QString, message);
  QFETCH(int, page);
  QFETCH(QString, field);
  ServiceTree tree;
  const fs::path conf = tree.Bin() / "conf.ini";
  ServiceTree::WriteGb(conf, kMatching);
  // The %TLS% and %BIN% markers are replaced with this run's folders before the comparison.
  message.replace("%TLS%", QString::fromStdString(tls->folder.string()))
      .replace("%BIN%", QString::fromStdString(tree.Bin().string()));
  // The file's bytes are kept so the end of the test can show a failed Confirm left conf.ini byte
  // for byte unchanged.
  const std::string before = ServiceTree::ReadBytes(conf);
  TParamSetHandler handler(conf);
  ParamFields fields = handler.Show();
  edit(fields);
  const auto outcome = handler.Confirm(fields);
  QVERIFY(!outcome.ok);
  QCOMPARE(outcome.message, message);
  QCOMPARE(outcome.page, page);
  QCOMPARE(outcome.field, field);
  QCOMPARE(ServiceTree::ReadBytes(conf), before);
}

void ParamSetTest::fileKeepsForeignKeysCommentsAndTimeOut() {
  ServiceTree tree;
  const fs::path conf = tree.Bin() / "conf.ini";
  // The file starts with a comment line, has a second CompressLevel=6 after the Params keys, and
  // ends with an [Other] section. All of these must survive saving.
  ServiceTree::WriteGb(
      conf, std::string("; 本机的服务参数\n") + kMatching + "\nCompressLevel=6\n[Other]\nkey=值");
  std::string text = ServiceTree::ReadGb(conf);
  // 10 is the length of "TimeOut=60", so exactly that entry becomes TimeOut=45. find assumes it is
  // present, which kMatching guarantees.
  text.replace(text.find("TimeOut=60"), 10, "TimeOut=45");
  ServiceTree::WriteGb(conf, text);

  TParamSetHandler handler(conf);
  ParamFields fields = handler.Show();
  fields.gsName = QStringLiteral("某公司");
  // Although timeOut is set to 99 with the remote service off, the saved file must still hold
  // TimeOut=45.
  fields.timeOut = "99";
  QVERIFY(handler.Confirm(fields).ok);
  const std::string bytes = ServiceTree::ReadBytes(conf);
  // The raw bytes are searched for the GB18030 form of the company name, showing the file is
  // written in that encoding.
  QVERIFY(bytes.find(Utf8ToGb18030("GSName=某公司")) != std::string::npos);
  const std::string saved = Gb18030ToUtf8(bytes);
  for (const char* kept : {"; 本机的服务参数", "CompressLevel=6", "[Other]", "key=值", "TimeOut=45",
                           "MaxConnections=200"}) {
    QVERIFY2(saved.find(kept) != std::string::npos, kept);
  }
  // After saving, lines end in CR LF.
  QVERIFY(saved.find("\r\n") != std::string::npos);
  // Keys of Params keep their order: GSFLAG before TransPort, and TransPort before MinMem.
  QVERIFY(saved.find("GSFLAG=") < saved.find("TransPort="));
  QVERIFY(saved.find("TransPort=") < saved.find("MinMem="));
}

void ParamSetTest::dialogShowsTheHiddenPageOfAFailedCheck() {
  ServiceTree tree;
  const fs::path conf = tree.Bin() / "conf.ini";
  // The file turns the remote service on, yet the remote page starts hidden until a failed check
  // needs it.
  ServiceTree::WriteGb(
      conf, QString(kMatching).replace("RemoteService=0", "RemoteService=1").toStdString());
  PromptRecorder prompts;
  TfrmParamSet dialog(conf);
  // The dialog shows the file's 300 seconds in txt_maxfree.
  QCOMPARE(dialog.findChild<QSpinBox*>("txt_maxfree")->value(), 300);
  QVERIFY(!dialog.Pages()->isTabVisible(TParamSetHandler::kRemotePage));
  // The OK handler fails on the empty company id. It shows the message, makes the remote page
  // visible and current, and leaves the dialog not accepted.
  dialog.bbOKClick();
  QCOMPARE(prompts.messages, QStringList{QStringLiteral("公司ＩＤ不能为空！")});
  QVERIFY(dialog.Pages()->isTabVisible(TParamSetHandler::kRemotePage));
  QCOMPARE(dialog.Pages()->currentIndex(), int(TParamSetHandler::kRemotePage));
  QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void ParamSetTest::networkPageFocusesTheFailedFieldAndFollowsTheLimit() {
  ServiceTree tree;
  const fs::path conf = tree.Bin() / "conf.ini";
  ServiceTree::WriteGb(conf, kMatching);
  PromptRecorder prompts;
  TfrmParamSet dialog(conf);
  auto* limit = dialog.findChild<QSpinBox*>("spnMaxConnections");
  QCOMPARE(limit->value(), 200);
  // Changing the connection limit on the network page carries the same number into txt_maxlink.
  limit->setValue(120);
  QCOMPARE(dialog.findChild<QSpinBox*>("txt_maxlink")->value(), 120);
  dialog.findChild<QLineEdit*>("txtTlsPort")->setText("6443");
  // Only a TLS port is set, so the first check to fail is the empty certificate. The dialog
  // switches to the network page and focuses txtTlsCertificate.
  dialog.bbOKClick();
  QCOMPARE(prompts.messages, QStringList{QStringLiteral("证书文件不能为空！")});
  QCOMPARE(dialog.Pages()->currentIndex(), int(TParamSetHandler::kNetworkPage));
  QCOMPARE(dialog.focusWidget(), dialog.findChild<QLineEdit*>("txtTlsCertificate"));
  QCOMPARE(dialog.result(), int(QDialog::Rejected));

  // With the TLS port cleared again, the same dialog accepts. It asks for a restart and saves 120
  // for both MaxConnections and TransMaxLink.
  dialog.findChild<QLineEdit*>("txtTlsPort")->clear();
  dialog.bbOKClick();
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QCOMPARE(prompts.messages.last(), QStringLiteral("参数修改后重新启动服务！"));
  QCOMPARE(Value(conf, "MaxConnections"), std::string("120"));
  QCOMPARE(Value(conf, "TransMaxLink"), std::string("120"));
}

// Run by root, the manager checks the files as the service's account (the owner of
// conf.ini) would open them.
void ParamSetTest::filesTheServiceAccountCannotRead() {
  // chown and reading files as another account need the effective user to be root.
  if (::geteuid() != 0) QSKIP("needs root");
  // This uid and gid are given to conf.ini, and Confirm treats the owner of conf.ini as the
  // service account.
  constexpr uid_t kService = 65534;
  ServiceTree tree;
  const fs::path conf = tree.Bin() / "conf.ini";
  ServiceTree::WriteGb(conf, kMatching);
  QCOMPARE(::chown(conf.c_str(), kService, kService), 0);
  const fs::path key = tree.Bin() / "service.key";
  // The copied key and certificate belong to root, the process's user.
  fs::copy_file(tls->Key().toStdString(), key);
  const fs::path cert = tree.Bin() / "service.pem";
  fs::copy_file(tls->Cert().toStdString(), cert);
  // The certificate is readable by everyone and the folder can be entered by everyone, so only the
  // key's ownership decides the outcome.
  QCOMPARE(::chmod(cert.c_str(), 0644), 0);
  QCOMPARE(::chmod(tree.Bin().c_str(), 0755), 0);
  TParamSetHandler handler(conf);
  ParamFields fields = handler.Show();
  fields.tlsPort = "6443";
  fields.tlsCertificate = "service.pem";
  fields.tlsKey = "service.key";  // root's, 0600
  auto outcome = handler.Confirm(fields);
  QVERIFY(!outcome.ok);
  // The first Confirm fails because the service account cannot read the key. The message names the
  // key's full path in the bin folder.
  QCOMPARE(outcome.message, QStringLiteral("私钥文件<%1>不能被服务的账户读取！")
                                .arg(QString::fromStdString(key.string())));
  // After handing the key to the service account, the same handler and the same fields pass.
  // Confirm can be called again after a failure.
  QCOMPARE(::chown(key.c_str(), kService, kService), 0);
  outcome = handler.Confirm(fields);
  QVERIFY2(outcome.ok, qPrintable(outcome.message));
}

QTEST_MAIN(ParamSetTest)
#include "tst_paramset.moc"
