// The variable list dialog: rows shown, every edited cell saved, translation on show.
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "platform/IniFile.h"
#include "tests/workbench_ui/RecordingDesktopFace.h"
#include "workbench/core/VariableDefHandler.h"
#include "workbench/lang/Language.h"
#include "workbench/ui/VariableDefDialog.h"

namespace fs = std::filesystem;
using namespace scr;

// Each slot works inside one temporary folder: conf holds vardef.ini, studio holds the language
// files, and user is the per-user fallback.
class TstVariableDefDialog : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  fs::path root() const { return fs::path(dir.path().toStdString()); }
  fs::path varFile() const { return root() / "conf" / "vardef.ini"; }
  // dir is declared above this member, so root() already has a path when folders is initialised.
  TWorkbenchFolders folders{root() / "studio", root() / "user"};

  // Setting the text of an existing item is the cell edit the dialog saves at once.
  void Edit(QTableWidget* grid, int row, int column, const QString& text) {
    grid->item(row, column)->setText(text);
  }

 private slots:
  // Runs before each slot and clears conf and studio, so that no earlier slot's variables or
  // language file carry over.
  void init() {
    fs::remove_all(root() / "conf");
    fs::remove_all(root() / "studio");
    fs::create_directories(root() / "conf");
  }

  void showsTheListThenTenRowsAndSavesEachEdit() {
    std::ofstream(varFile(), std::ios::binary)
        << "[header]\r\nvarsize=1\r\n[varlist]\r\nname.1=a\r\nvalue.1=1\r\nnote.1=x\r\n";
    TVariableDefHandler handler(varFile(), folders);
    test::TRecordingDesktopFace face;
    TLanguage language(folders, "");
    TVariableDefDialog dialog(handler, face, language);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("变量定义列表"));
    QTableWidget* grid = dialog.Grid();
    // The one listed variable comes first, followed by ten blank rows.
    QCOMPARE(grid->rowCount(), 11);
    QCOMPARE(grid->item(0, 0)->text(), QString("a"));
    QCOMPARE(grid->item(0, 2)->text(), QString("x"));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString("变量值"));
    QVERIFY(!dialog.findChild<QPushButton*>("btnImport")->isEnabled());
    QVERIFY(!dialog.findChild<QPushButton*>("btnExport")->isEnabled());

    // Row 1 stays blank, yet the saved entry is number 2 and varsize is 2, so the file numbers
    // only the filled rows.
    Edit(grid, 2, 0, "日期");
    Edit(grid, 2, 1, "2024-01-31");
    IniFile saved(varFile());
    QCOMPARE(saved.ReadInteger("header", "varsize", 0), 2);
    QCOMPARE(saved.ReadString("varlist", "name.2"), std::string("日期"));
    QCOMPARE(saved.ReadString("varlist", "value.2"), std::string("2024-01-31"));
    QVERIFY(face.messages.isEmpty());

    // Shown again, the blank row between is gone and the rows moved up.
    dialog.hide();
    dialog.show();
    // Two variables plus ten blank rows make 12.
    QCOMPARE(grid->rowCount(), 12);
    QCOMPARE(grid->item(1, 0)->text(), QString("日期"));
  }

  void translatesItselfWhenShown() {
    fs::create_directories(root() / "studio" / "lang");
    // This file names only some captions; column 2 has no entry, so its default header stays.
    std::ofstream(root() / "studio" / "lang" / "default.ini", std::ios::binary)
        << "[language]\r\nTVariableDefDialog.btnOk=OK\r\n"
           "TVariableDefDialog.GridDefineVariable.0.caption=Name\r\n"
           "TVariableDefDialog.TabDefineVariable=Own\r\n"
           "TVariableDefDialog.caption=Variables\r\n";
    TVariableDefHandler handler(varFile(), folders);
    test::TRecordingDesktopFace face;
    TLanguage language(folders, "");
    TVariableDefDialog dialog(handler, face, language);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QString("Variables"));
    QCOMPARE(dialog.findChild<QPushButton*>("btnOk")->text(), QString("OK"));
    QCOMPARE(dialog.Grid()->horizontalHeaderItem(0)->text(), QString("Name"));
    QCOMPARE(dialog.findChild<QTabWidget*>()->tabText(0), QString("Own"));
    QCOMPARE(dialog.Grid()->horizontalHeaderItem(2)->text(), QString("说明"));
  }

  void failedSaveNamesTheFile() {
    // Both the folder and the per-user fallback are blocked by plain files.
    fs::remove_all(root() / "conf");
    // A plain file named conf blocks the folder, and one named user blocks the fallback, so the
    // save has nowhere to go.
    std::ofstream(root() / "conf") << "x";
    fs::remove_all(root() / "user");
    std::ofstream(root() / "user") << "x";
    TVariableDefHandler handler(varFile(), folders);
    test::TRecordingDesktopFace face;
    TLanguage language(folders, "");
    TVariableDefDialog dialog(handler, face, language);
    dialog.show();
    Edit(dialog.Grid(), 0, 0, "k");
    // One edit gives exactly one message.
    QCOMPARE(face.messages.size(), 1);
    QVERIFY(face.messages[0].startsWith("保存文件失败: "));
    QVERIFY(face.messages[0].contains("vardef.ini"));
    // The blocking files are removed so that the next slot's init can create conf again.
    fs::remove(root() / "conf");
    fs::remove(root() / "user");
  }
};

QTEST_MAIN(TstVariableDefDialog)
#include "tst_VariableDefDialog.moc"
