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
#include "workbench/ui/FrmStudioMain.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("qbstudio");
  QApplication::setApplicationDisplayName("Quillbase Studio");
  QApplication::setApplicationVersion(SCR_VERSION);

  QCommandLineParser parser;
  parser.setApplicationDescription("Quillbase Studio");
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption home("home", "Use DIR's conf/, bookmarks/, lang/ and scripts/.", "DIR");
  const QCommandLineOption connectTo("connect", "Connect to server ID of config.ini.", "ID");
  parser.addOption(home);
  parser.addOption(connectTo);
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
