// scrivanemgr: the administrator's program of the data service.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <cstdio>
#include <exception>
#include <string_view>

#include "manager/core/QBFramework.h"
#include "manager/core/ServiceCtrl.h"
#include "manager/core/SingleInstanceLock.h"
#include "manager/ui/AboutBox.h"
#include "manager/ui/FrmDocServerMgr.h"
#include "manager/ui/QuitOnSignal.h"
#include "platform/Registry.h"
#include "serverconf/StatusSlotNames.h"

namespace {

struct ManagerOptions {
  QCommandLineParser parser;
  QCommandLineOption root{
      {QStringLiteral("root")},
      QStringLiteral("The service folder (servicepath), e.g. build/stage/bin; default: the "
                     "registry's servicepath, else this program's folder."),
      QStringLiteral("DIR")};

  explicit ManagerOptions(const QString& caption) {
    parser.setApplicationDescription(caption);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(root);
  }
};

// --help and --version answer before the window system is opened, so they work
// without a display; other options are checked once the application has taken its
// own (-platform and the like).
void AnswerHelpOrVersion(int argc, char** argv, const QString& caption) {
  QCoreApplication probe(argc, argv);
  ManagerOptions options(caption);
  options.parser.parse(QCoreApplication::arguments());
  if (options.parser.isSet(QStringLiteral("help")) ||
      options.parser.isSet(QStringLiteral("help-all")))
    options.parser.showHelp();
  if (options.parser.isSet(QStringLiteral("version"))) options.parser.showVersion();
}

// Without a display Qt would end with its own plugin error; say what to do instead.
bool HasDisplay(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "-platform" || arg == "-display") return true;
  }
  return !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
  const QString caption = QString::fromUtf8(scr::TFrmDocServerMgr::kCaption);
  QCoreApplication::setApplicationName(QStringLiteral("scrivanemgr"));
  QCoreApplication::setApplicationVersion(QStringLiteral(SCR_MANAGER_VERSION));
  AnswerHelpOrVersion(argc, argv, caption);
  if (!HasDisplay(argc, argv)) {
    std::fprintf(stderr,
                 "scrivanemgr: no display. Run it in a desktop session, over ssh -X, or "
                 "with QT_QPA_PLATFORM=vnc for a VNC viewer on port 5900.\n");
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("scrivane"));
  QApplication::setApplicationDisplayName(caption);
  // Qt's own texts (standard buttons, file dialogs) in Chinese, as the program's are.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                   QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);

  ManagerOptions options(caption);
  options.parser.process(app);
  const std::string servicePath =
      options.parser.isSet(options.root)
          ? QDir(options.parser.value(options.root)).absolutePath().toStdString()
          : scr::ReadServicePath();

  // A second manager of the same service would take the first one's console lines
  // and remove the slots when it ends.
  scr::TSingleInstanceLock lock(scr::StatusSlotNames::ForServicePath(servicePath).Identity());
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
