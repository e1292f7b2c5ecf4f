// scrivanemgr: the administrator's program of the data service.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "manager/core/QBFramework.h"
#include "manager/core/ServiceCtrl.h"
#include "manager/core/SingleInstanceLock.h"
#include "manager/ui/AboutBox.h"
#include "manager/ui/FrmDocServerMgr.h"
#include "manager/ui/QuitOnSignal.h"
#include "platform/Registry.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString caption = QString::fromUtf8(scr::TFrmDocServerMgr::kCaption);
  QApplication::setApplicationName(QStringLiteral("scrivanemgr"));
  QApplication::setOrganizationName(QStringLiteral("scrivane"));
  QApplication::setApplicationDisplayName(caption);
  QApplication::setApplicationVersion(QStringLiteral(SCR_MANAGER_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(caption);
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption root(
      {QStringLiteral("root")},
      QStringLiteral("The service folder (servicepath), e.g. build/stage/bin; default: the "
                     "registry's servicepath, else this program's folder."),
      QStringLiteral("DIR"));
  parser.addOption(root);
  parser.process(app);

  std::string servicePath;
  if (parser.isSet(root)) {
    servicePath = QDir(parser.value(root)).absolutePath().toStdString();
  } else {
    servicePath = scr::ReadServicePath();
  }

  // A second manager would take the first one's console lines and remove the slots
  // when it ends.
  scr::TSingleInstanceLock lock;
  if (!lock.TryLock()) {
    std::fprintf(stderr, "数据服务管理工具已在运行\n");
    QMessageBox::warning(nullptr, caption, QStringLiteral("数据服务管理工具已在运行"));
    return 1;
  }

  try {
    scr::TFrmDocServerMgr window(servicePath, std::make_unique<scr::TServiceCtrl>(servicePath),
                                 scr::FrameworkTimings{});
    scr::TQuitOnSignal quitOnSignal;
    window.show();
    return app.exec();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, caption, QString::fromLocal8Bit(error.what()));
    return 1;
  }
}
