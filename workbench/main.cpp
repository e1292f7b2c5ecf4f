// qbstudio: the workbench. --home DIR uses DIR's conf/, bookmarks/, lang/ and
// scripts/ instead of those beside the program; --connect ID connects to that
// server of config.ini without the dialog and opens one query window.
#include <QApplication>
#include <QCommandLineParser>
#include <QFontDatabase>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "workbench/core/StudioConfig.h"
#include "workbench/core/WorkbenchFolders.h"
#include "workbench/lang/FormLanguageHook.h"
#include "workbench/lang/Language.h"
#include "workbench/lang/QtChineseTexts.h"
#include "workbench/ui/FrmStudioMain.h"

namespace {

struct StudioOptions {
  QCommandLineParser parser;
  const QCommandLineOption home{"home", "Use DIR's conf/, bookmarks/, lang/ and scripts/.", "DIR"};
  const QCommandLineOption connectTo{"connect", "Connect to server ID of config.ini.", "ID"};

  StudioOptions() {
    parser.setApplicationDescription("Quillbase Studio");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(home);
    parser.addOption(connectTo);
  }
};

// --help and --version answer before the window system is opened, so they work
// without a display; other options are checked once the application has taken its
// own (-platform and the like).
void AnswerHelpOrVersion(int argc, char** argv) {
  QCoreApplication probe(argc, argv);
  StudioOptions options;
  options.parser.parse(QCoreApplication::arguments());
  if (options.parser.isSet("help") || options.parser.isSet("help-all")) options.parser.showHelp();
  if (options.parser.isSet("version")) options.parser.showVersion();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName("qbstudio");
  QCoreApplication::setApplicationVersion(SCR_VERSION);
  AnswerHelpOrVersion(argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName("Quillbase Studio");
  scr::InstallQtChineseTexts(app);

  StudioOptions options;
  QCommandLineParser& parser = options.parser;
  const QCommandLineOption& home = options.home;
  const QCommandLineOption& connectTo = options.connectTo;
  parser.process(app);

  scr::TWorkbenchFolders& folders = scr::TWorkbenchFolders::Instance();
  if (parser.isSet(home)) folders.SetHome(parser.value(home).toStdString());
  // Forms take their captions from the language file when first shown; the
  // traditional mode ("langmode" zh_tw) also gives every window its CJK font.
  scr::TLanguage& language = scr::TLanguage::Instance();
  if (language.Traditional()) QApplication::setFont(scr::TLanguage::TraditionalFont());
  app.installEventFilter(new scr::TFormLanguageHook(language, &app));
  const auto configFile = folders.Folder("conf") / "config.ini";
  TStudioConfig config(QString::fromStdString(folders.ReadPath(configFile)),
                       QString::fromStdString(folders.WritePath(configFile)));
  if (parser.isSet(connectTo)) app.setProperty("scr_no_startup_connect", true);
  TFrmStudioMain window(config);
  // Without a window manager (Xvfb) maximising does nothing: start screen-sized.
  if (const QScreen* screen = QApplication::primaryScreen()) window.resize(screen->availableSize());
  window.showMaximized();
  if (parser.isSet(connectTo)) {
    const QString id = parser.value(connectTo);
    QTimer::singleShot(0, &window, [&window, id] { window.Handler().ConnectTo(id); });
  }
  return app.exec();
}
