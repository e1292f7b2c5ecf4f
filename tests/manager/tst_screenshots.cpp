// Renders the manager's windows offscreen: the main window on a demo tree with
// console lines and worker rows, every page of the parameter and instance dialogs,
// the account, scheme and table dialogs and the about box. Fails when no font
// covers the captions or an image is blank. With SCR_SCREENSHOT_DIR set
// (scripts/screenshots) the images are written there as manager-*.png.
#include <QFontDatabase>
#include <QImage>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include "ManagerFixture.h"
#include "manager/core/QBFramework.h"
#include "manager/core/ServiceCtrl.h"
#include "manager/core/SlnDialogHandler.h"
#include "manager/ui/AboutBox.h"
#include "manager/ui/FrmDocServerMgr.h"
#include "manager/ui/FrmParamSet.h"
#include "manager/ui/InstanceDialog.h"
#include "manager/ui/SlnDialog.h"
#include "manager/ui/TabDialog.h"
#include "manager/ui/UserInfoDialog.h"
#include "serverconf/SharedMemoryClient.h"

using namespace scr;
using namespace scr::test;

namespace {

// A rendered image with more than a handful of colours is not blank.
bool Blank(const QImage& image) {
  // Samples every third pixel in each direction, so a 1000x660 grab checks 334x220 pixels. The
  // scan stops as soon as a ninth distinct colour shows up.
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3) {
    for (int x = 0; x < image.width(); x += 3) {
      colours.insert(image.pixel(x, y));
      if (colours.size() > 8) return false;
    }
  }
  // An image with zero width or height also counts as blank, because no colour is ever added.
  return true;
}

// Writes one text message into a shared-memory slot that already exists. It first polls until the
// slot is free, so each of several posts in a row waits for the previous one to be taken.
void Post(const std::string& slot, const std::string& text) {
  TSharedMemoryClient client;
  client.OpenExisting(slot);
  QVERIFY(QTest::qWaitFor([&] { return client.IsFree(); }));
  client.WriteText(text);
}

}  // namespace

class ScreenshotsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void windows();

 private:
  // Shows the widget, waits until it is exposed, grabs it, fails if the grab is blank and counts
  // the shot. When an output folder is set, it also saves the image as manager-<name>.png.
  void Shoot(QWidget& widget, const QString& name);
  QString out_;
  // Counts the grabs that passed the blank check; windows() expects 14 of them at its end.
  int shots_ = 0;
};

void ScreenshotsTest::initTestCase() {
  // Stops the whole run at the start when no installed font family supports Simplified Chinese,
  // since the captions and posted lines use Chinese text.
  QVERIFY2(!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty(),
           "no font covers Chinese captions (install fonts-wqy-zenhei)");
  // An empty value, whether unset or set to nothing, makes Shoot save no files.
  out_ = qEnvironmentVariable("SCR_SCREENSHOT_DIR");
}

void ScreenshotsTest::Shoot(QWidget& widget, const QString& name) {
  widget.show();
  QVERIFY(QTest::qWaitForWindowExposed(&widget));
  // Handles the events that show() queued, so layout and painting are done before the grab.
  QCoreApplication::processEvents();
  const QImage image = widget.grab().toImage();
  QVERIFY2(!Blank(image), qPrintable(name + " is blank"));
  // Reached only after the blank check passes, because a failing QVERIFY2 returns from Shoot
  // first.
  ++shots_;
  if (!out_.isEmpty())
    QVERIFY(image.save(QDir(out_).filePath(QStringLiteral("manager-%1.png").arg(name))));
}

void ScreenshotsTest::windows() {
  ServiceTree tree;
  tree.WriteInstance("demo", "demo.db");
  tree.WriteInstance("secure", "secure.db");
  ServiceTree::WriteGb(tree.Instances() / "instance.ini", "demo.xml\nsecure.xml");
  ServiceTree::WriteGb(tree.Users() / "demo.xml",
                       "<user username=\"demo\" password=\"x\" description=\"演示用户\" "
                       "instances=\"demo;secure\" >\n</user>");
  ServiceTree::WriteGb(tree.Users() / "users.ini", "demo.xml");
  ServiceTree::WriteGb(tree.Bin() / "conf.ini",
                       "[Params]\nTransPort=6081\nMaxConnections=200\nCompressLevel=1\n"
                       "MaxConnectionsPerAddress=50\nTlsPort=6443\nTlsCertificate=tls/service.pem\n"
                       "TlsKey=tls/service.key\nTlsClientCA=");
  // The state is shared through the factory's capture, so every FakeServiceControl it creates sees
  // running set to true.
  auto state = std::make_shared<FakeServiceState>();
  state->running = true;
  PromptRecorder prompts;

  TFrmDocServerMgr window(tree.ServicePath(), std::make_unique<TServiceCtrl>([state] {
                            return std::make_unique<FakeServiceControl>(state);
                          }),
                          FrameworkTimings{10, 10, 200, 20});
  window.resize(1000, 660);
  TQBFramework& f = window.Framework();
  // Polls until the framework enables the stop command; only then are messages posted to its
  // slots.
  QTRY_VERIFY(f.IsEnabled(MgrCommand::kStopService));
  for (const char* line : {"开始启动服务...", "启动服务完成.", "客户端 127.0.0.1 已连接"})
    Post(f.SlotNames().Console(), line);
  // Waits until all three posted lines have reached the console.
  QTRY_COMPARE(f.Console().Count(), 3);
  // A header line followed by three CR LF-terminated rows that name the demo and secure instances.
  Post(f.SlotNames().Status(),
       "[{20AC5A99-2355-4C28-9D68-7937A741799A}];0;;;0;;0\r\n0;1;09:12;;5;demo;300000\r\n"
       "1;1;09:14;;2;secure;300000\r\n2;0;09:02;09:10;14;demo;300000\r\n");
  // Forces a refresh so the posted rows are in the window before it is shot.
  f.RefreshNow();
  window.TreeMain()->expandAll();
  Shoot(window, "main");
  window.Pages()->setCurrentIndex(2);
  Shoot(window, "main-workers");

  TfrmParamSet params(f.Folders().paramFile, &window);
  // Tab 1 is made visible so the loop shoots it too; the final count of 14 includes it.
  params.Pages()->setTabVisible(1, true);
  for (int page = 0; page < params.Pages()->count(); ++page) {
    params.Pages()->setCurrentIndex(page);
    Shoot(params, QStringLiteral("params-%1").arg(page + 1));
  }
  params.close();

  // Gives the first instance a scheme with one table, so the instance, scheme and table dialogs
  // have content to show.
  TInstance* demo = f.Instances().At(0);
  TSln& sln = demo->schemes.Add();
  sln.slnId = "20261213091500";
  sln.caption = "订单及明细";
  TTab& root = sln.AddTab();
  root.tabId = "20261213091501";
  root.tableName = "orders";
  root.parentTabId = "root";
  root.caption = "订单";
  root.commandText = "select * from orders";
  TInstanceDialog instance(*demo, DialogMode::kEdit, f, &window);
  for (int page = 0; page < instance.Pages()->count(); ++page) {
    instance.Pages()->setCurrentIndex(page);
    Shoot(instance, QStringLiteral("instance-%1").arg(page + 1));
  }
  instance.close();

  TUserInfoDialog user(*f.Users().At(0), DialogMode::kEdit, f.Users(), f.Instances(), &window);
  Shoot(user, "account");
  user.close();
  TSlnDialog scheme(std::make_unique<TSlnDialogHandler>(sln), &window);
  Shoot(scheme, "scheme");
  scheme.close();
  TTabDialog table(TTabDialogHandler::FromTab(root), &window);
  Shoot(table, "table");
  table.close();
  TAboutBox about(&window);
  Shoot(about, "about");
  // 14 is made of 2 main-window shots, 5 single dialogs and 7 pages of the parameter and instance
  // dialogs together. Adding or removing a page changes this number.
  QCOMPARE(shots_, 14);
}

QTEST_MAIN(ScreenshotsTest)
#include "tst_screenshots.moc"
