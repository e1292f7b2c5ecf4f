// The field display dialog: opening defaults and rules, taking values over.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include "tests/workbench_ui/ModalHelper.h"
#include "workbench/ui/ColorButton.h"
#include "workbench/ui/FieldSetDialog.h"
#include "workbench/ui/GridColor.h"

using namespace scr;

// Each test builds its own dialog; the shared helpers only read or build values.
class TstFieldSetDialog : public QObject {
  Q_OBJECT

  static QString Cell(TFieldSetDialog& d, int row, int column) {
    // The kind column holds a combo box widget rather than an item, so its text comes from the
    // combo.
    if (column == TFieldSetDialog::kKind)
      return qobject_cast<QComboBox*>(d.Grid()->cellWidget(row, column))->currentText();
    return d.Grid()->item(row, column)->text();
  }
  // qFatal aborts the whole run when a child is missing. Unlike QVERIFY, it works in a helper that
  // returns a value.
  template <typename W>
  static W* Find(QWidget& d, const char* name) {
    W* w = d.findChild<W*>(name);
    if (!w) qFatal("no %s", name);
    return w;
  }
  // 金额 gets non-default values in every column. "gone" names a field absent from the opened
  // columns, so tests can show that settings for unshown fields are kept.
  static TReportDefine WithFields() {
    TReportDefine s;
    TReportFieldSet a;
    a.fieldname = "金额";
    a.dispwidth = 90;
    a.visible = false;
    a.sumtype = kFooterText;
    a.tiptext = "合计";
    s.fieldSets.Add(a);
    TReportFieldSet gone;
    gone.fieldname = "gone";
    s.fieldSets.Add(gone);
    s.fixcols = 2;
    s.autosort = false;
    s.titleheight = 30;
    s.titlefontname = "黑体";
    s.titlefontsize = 12;
    s.titlefontstyle = kFontBoldItalic;
    s.gridcolor = 0x00FF0000;  // blue in BGR
    s.footcolor = TGridColor::kButtonFace;
    return s;
  }

 private slots:
  // A column without settings gets width 60, visible Y, kind 无定义, its own name as caption and an
  // empty tip. Row heights start at 22, the title font at 宋体 and the grid font size at 8.
  void columnsWithoutSettingsGetDefaults() {
    TFieldSetDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("字段显示设置"));
    dialog.Open({"编号", "名称"}, TReportDefine());
    QCOMPARE(dialog.Grid()->rowCount(), 2);
    const QStringList expected = {"名称", "60", "Y", "无定义", "名称", ""};
    for (int c = 0; c < 6; ++c) QCOMPARE(Cell(dialog, 1, c), expected[c]);
    QVERIFY(Find<QCheckBox>(dialog, "chkAutoSort")->isChecked());
    QVERIFY(Find<QCheckBox>(dialog, "chkOptimizeWidth")->isChecked());
    QVERIFY(!Find<QCheckBox>(dialog, "chkOptimizeWidth")->isEnabled());
    QVERIFY(!Find<QCheckBox>(dialog, "chkCustomTitle")->isEnabled());
    QCOMPARE(Find<QSpinBox>(dialog, "spnTitleHeight")->value(), 22);
    QCOMPARE(Find<QSpinBox>(dialog, "spnGridHeight")->value(), 22);
    QCOMPARE(Find<QComboBox>(dialog, "grpTitleFontName")->currentText(), QString("宋体"));
    QCOMPARE(Find<QSpinBox>(dialog, "grpGridFontSize")->value(), 8);
    const QStringList headers = {"字段名称", "显示宽度", "是否可见",
                                 "汇总类型", "标题",     "提示文本"};
    for (int c = 0; c < 6; ++c)
      QCOMPARE(dialog.Grid()->horizontalHeaderItem(c)->text(), headers[c]);
  }

  void settingsFillTheRowsAndTheControls() {
    TFieldSetDialog dialog;
    // Row 1 is 金额, so it shows the stored width 90, N for hidden, 文本 for the footer text kind, and
    // the tip 合计.
    dialog.Open({"编号", "金额"}, WithFields());
    const QStringList expected = {"金额", "90", "N", "文本", "金额", "合计"};
    for (int c = 0; c < 6; ++c) QCOMPARE(Cell(dialog, 1, c), expected[c]);
    QCOMPARE(Find<QSpinBox>(dialog, "spnFixCols")->value(), 2);
    QVERIFY(!Find<QCheckBox>(dialog, "chkAutoSort")->isChecked());
    QCOMPARE(Find<QComboBox>(dialog, "grpTitleFontName")->currentText(), QString("黑体"));
    QCOMPARE(Find<QComboBox>(dialog, "grpTitleFontStyle")->currentText(), QString("粗斜体"));
    QCOMPARE(Find<TColorButton>(dialog, "btnGridColor")->Value(), 0x00FF0000);

    // Settings without field settings leave the controls as they were.
    dialog.Open({"x"}, TReportDefine());
    QCOMPARE(Find<QSpinBox>(dialog, "spnFixCols")->value(), 2);
    QCOMPARE(Find<QSpinBox>(dialog, "spnTitleHeight")->value(), 30);
    // The new column has no settings, so its width falls back to 60 even though the controls kept
    // their values.
    QCOMPARE(Cell(dialog, 0, 1), QString("60"));
  }

  void takingOverWritesEveryRowAndControl() {
    TFieldSetDialog dialog;
    TReportDefine s = WithFields();
    dialog.Open({"编号", "金额"}, s);
    // Row 0 is 编号, which has no stored settings; row 1 is 金额.
    dialog.Grid()->item(0, TFieldSetDialog::kWidth)->setData(Qt::EditRole, 75);
    dialog.Grid()->item(0, TFieldSetDialog::kVisible)->setCheckState(Qt::Unchecked);
    // Unchecking visible changes the cell's text to N.
    QCOMPARE(Cell(dialog, 0, TFieldSetDialog::kVisible), QString("N"));
    qobject_cast<QComboBox*>(dialog.Grid()->cellWidget(0, TFieldSetDialog::kKind))
        ->setCurrentText("求和");
    dialog.Grid()->item(0, TFieldSetDialog::kCaption)->setText("单号");
    dialog.Grid()->item(1, TFieldSetDialog::kVisible)->setCheckState(Qt::Checked);
    Find<QCheckBox>(dialog, "chkShowRecNo")->setChecked(true);
    Find<QSpinBox>(dialog, "spnGridHeight")->setValue(18);
    dialog.TakeOver(s);

    QCOMPARE(s.fieldSets.Count(), 3);  // "编号" appended, "gone" kept
    const TReportFieldSet* code = s.FindFieldSet("编号");
    QVERIFY(code);
    QCOMPARE(code->dispwidth, 75);
    QVERIFY(!code->visible);
    QCOMPARE(code->sumtype, int(kFooterSum));
    QCOMPARE(code->caption, std::string("单号"));
    const TReportFieldSet* amount = s.FindFieldSet("金额");
    // Rechecking row 1 makes 金额 visible. Its untouched kind, tip and caption carry through, as do
    // the title style and footer colour from WithFields.
    QVERIFY(amount->visible);
    QCOMPARE(amount->sumtype, int(kFooterText));
    QCOMPARE(amount->tiptext, std::string("合计"));
    QCOMPARE(amount->caption, std::string("金额"));
    QVERIFY(s.FindFieldSet("gone"));
    QVERIFY(s.showrecno);
    QCOMPARE(s.gridheight, 18);
    QCOMPARE(s.titlefontstyle, int(kFontBoldItalic));
    QCOMPARE(s.footcolor, TGridColor::kButtonFace);
  }

  void kindNamesOutsideTheListCountAsNone() {
    // 文本 maps to 4 and 平均值 to 3; a name not in the list, such as 总和, maps to 0.
    QCOMPARE(TFieldSetDialog::KindOfName("文本"), 4);
    QCOMPARE(TFieldSetDialog::KindOfName("平均值"), 3);
    QCOMPARE(TFieldSetDialog::KindOfName("总和"), 0);
  }

  // Cancel leaves into untouched even though fixcols was set to 3. The second Edit opens on
  // settings with no field settings, so the controls keep the 3 from the cancelled edit, and OK
  // writes it along with one field set per column.
  void editTakesOverOnlyWhenConfirmed() {
    TFieldSetDialog dialog;
    TReportDefine openOn, into;
    test::OnModal([](QWidget* modal) {
      modal->findChild<QSpinBox*>("spnFixCols")->setValue(3);
      modal->findChild<QPushButton*>("btnCancel")->click();
    });
    QVERIFY(!dialog.Edit({"a"}, openOn, into));
    QCOMPARE(into.fieldSets.Count(), 0);
    test::OnModal([](QWidget* modal) { modal->findChild<QPushButton*>("btnOk")->click(); });
    QVERIFY(dialog.Edit({"a"}, openOn, into));
    QCOMPARE(into.fieldSets.Count(), 1);
    QCOMPARE(into.fixcols, 3);
  }

  void storedColoursMapToColours() {
    // Stored colours are 0x00BBGGRR, so 0x000000FF is red and QColor(1, 2, 3) becomes 0x00030201.
    // kButtonFace resolves through the palette's Button role.
    QCOMPARE(TGridColor::ToColor(0x000000FF), QColor(255, 0, 0));  // red in BGR
    QCOMPARE(TGridColor::FromColor(QColor(1, 2, 3)), 0x00030201);
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(10, 20, 30));
    QCOMPARE(TGridColor::ToColor(TGridColor::kButtonFace, palette), QColor(10, 20, 30));
  }
};

QTEST_MAIN(TstFieldSetDialog)
#include "tst_FieldSetDialog.moc"
