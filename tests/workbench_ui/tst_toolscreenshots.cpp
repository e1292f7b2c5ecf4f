// Pictures of the query windows' tool dialogs for the documentation, written when
// SCR_SCREENSHOT_DIR names a folder (scripts/screenshots); otherwise skipped.
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/workbench_ui/RecordingDesktopFace.h"
#include "workbench/core/VariableDefHandler.h"
#include "workbench/lang/Language.h"
#include "workbench/ui/BookGroupDialog.h"
#include "workbench/ui/BookMarkDialog.h"
#include "workbench/ui/FieldSetDialog.h"
#include "workbench/ui/GroupTreeBox.h"
#include "workbench/ui/VariableDefDialog.h"

using namespace scr;

// Each slot fills one dialog with sample data and saves a picture of it; because initTestCase
// skips when no output folder is given, no slot runs then.
class TstToolScreenshots : public QObject {
  Q_OBJECT

  QString out;
  // A temporary root shared by every slot for the handlers' files; QTemporaryDir deletes it when
  // the test object goes away.
  QTemporaryDir dir;
  std::filesystem::path root() const { return dir.path().toStdString(); }
  test::TRecordingDesktopFace face;

  // Showing the widget and processing pending events lets it lay out and paint before grab; a
  // failed save of out/name.png fails the slot.
  void Save(QWidget& widget, const char* name) {
    widget.show();
    QApplication::processEvents();
    QVERIFY(widget.grab().save(out + "/" + name + ".png"));
  }

 private slots:
  void initTestCase() {
    out = qEnvironmentVariable("SCR_SCREENSHOT_DIR");
    if (out.isEmpty()) QSKIP("SCR_SCREENSHOT_DIR is not set");
    // One font for every widget, so the Chinese sample text is drawn with a known face wherever
    // that font is installed.
    QApplication::setFont(QFont("WenQuanYi Zen Hei", 9));
  }

  void variables() {
    TWorkbenchFolders folders(root(), root() / "user");
    TVariableDefHandler handler(root() / "conf" / "vardef.ini", folders);
    // Three rows of three strings each; the second row has an empty last cell.
    handler.GridToVariables({{"起始日期", "2024-01-01", "报表的开始日期"},
                             {"部门", "财务部", ""},
                             {"dept_code", "0101", "部门编码"}});
    TLanguage language(folders, "");
    TVariableDefDialog dialog(handler, face, language);
    Save(dialog, "workbench-variables");
  }

  void bookmark() {
    TWorkbenchFolders folders(root(), root() / "user");
    TBookMarkHandler handler(root() / "bookmarks", folders);
    // Two groups with ids "1" and "2"; the second carries "1" as its third value, and the dialog
    // below selects "2".
    handler.AddGroup({"1", "客户", ""});
    handler.AddGroup({"2", "月报", "1"});
    TBookMarkDialog dialog(face);
    dialog.GroupBox()->Fill(handler.GroupTree());
    dialog.GroupBox()->SelectGroup("2");
    dialog.NameBox()->setText("订单查询");
    Save(dialog, "workbench-bookmark");

    // The group dialog is filled from the same handler's tree as the bookmark dialog above.
    TBookGroupDialog group(face);
    group.GroupBox()->Fill(handler.GroupTree());
    group.NameBox()->setText("季度报表");
    Save(group, "workbench-bookmark-group");
  }

  void fieldSettings() {
    TReportDefine settings;
    TReportFieldSet amount;
    amount.fieldname = "金额";
    amount.dispwidth = 90;
    amount.sumtype = kFooterSum;
    amount.caption = "订单金额";
    settings.fieldSets.Add(amount);
    settings.titleheight = 22;
    settings.titlefontname = "宋体";
    settings.titlefontsize = 9;
    settings.gridheight = 22;
    settings.gridfontname = "宋体";
    settings.gridfontsize = 9;
    settings.autosort = true;
    TFieldSetDialog dialog;
    // Four column names, of which only the amount column has a field set.
    dialog.Open({"订单号", "客户", "日期", "金额"}, settings);
    Save(dialog, "workbench-field-settings");
  }
};

QTEST_MAIN(TstToolScreenshots)
#include "tst_toolscreenshots.moc"
