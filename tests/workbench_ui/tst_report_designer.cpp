// The report designer: the list in management mode with its commands, the editor
// working on a copy, the condition, summary, link and group dialogs and their checks.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "tests/workbench_ui/ModalDriver.h"
#include "tests/workbench_ui/RecordingDesktopFace.h"
#include "tests/workbench_ui/Screenshot.h"
#include "workbench/reports/ReportDefineCollection.h"
#include "workbench/reports/ReportSumInfo.h"
#include "workbench/ui/FrmEditReport.h"
#include "workbench/ui/FrmReport.h"
#include "workbench/ui/ReportDesigner.h"
#include "workbench/ui/ReportSumDialog.h"

using namespace scr;
namespace fs = std::filesystem;

namespace {

// Presses the button or toolbar action of that caption; a modal dialog it opens
// is driven by what the test scheduled before.
void Press(QWidget* window, const QString& caption) {
  // Visible buttons are searched first, then actions whether shown or not; the first caption match
  // wins.
  for (auto* button : window->findChildren<QPushButton*>()) {
    if (button->text() == caption && button->isVisible()) {
      button->click();
      return;
    }
  }
  for (auto* action : window->findChildren<QAction*>()) {
    if (action->text() == caption) {
      action->trigger();
      return;
    }
  }
  // QFAIL records the failure and returns from Press only; the calling lambda keeps running.
  QFAIL(qPrintable("no " + caption));
}

template <class T>
T* Child(QWidget* window, const char* name) {
  // A missing child is logged and null is returned to the caller.
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qWarning() << "no child" << name;
  return child;
}

std::string ReadFile(const fs::path& path) {
  // Binary mode keeps CRLF bytes, so file comparisons see line endings exactly as written.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

class ReportDesignerTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // Recreated empty in init, so every test starts with only the seeded rpt.ini.
  fs::path Scripts() const { return fs::path(dir_.path().toStdString()) / "scripts"; }
  std::unique_ptr<TReportDefineCollection> reports_;
  test::TRecordingDesktopFace face_;
  std::unique_ptr<TReportDesigner> designer_;

  // Runs the list in management mode; `act` drives it and must close it.
  void WithList(std::function<void(TfrmReport*)> act) {
    // The handler is registered before ShowReportList opens its modal loop; rejecting a list the
    // callback left open lets ShowReportList return.
    test::OnNextModal([act](QWidget* w) {
      auto* list = qobject_cast<TfrmReport*>(w);
      QVERIFY(list != nullptr);
      act(list);
      if (list->isVisible()) list->reject();
    });
    designer_->ShowReportList();
  }
  // Schedules `act` on the next modal dialog that opens over `over`.
  static void Next(QWidget* over, std::function<void(QWidget*)> act) {
    test::OnNextModal(std::move(act), over);
  }

 private slots:
  void init() {
    fs::remove_all(Scripts());
    fs::create_directories(Scripts());
    { std::ofstream(Scripts() / "rpt.ini") << "#define all rpts....\r\n"; }
    reports_ = std::make_unique<TReportDefineCollection>(Scripts());
    // Reports are loaded before groups, from the freshly seeded folder.
    reports_->LoadReports();
    reports_->LoadGroups();
    face_ = {};
    // The designer works on the collection and face members, so tests read results from reports_
    // and face_ directly.
    designer_ = std::make_unique<TReportDesigner>(*reports_, face_, nullptr);
  }

  void newReportWithChecks() {
    WithList([&](TfrmReport* list) {
      QCOMPARE(list->windowTitle(), QStringLiteral("报表列表信息"));
      QVERIFY(!Child<QPushButton>(list, "btnSelect")->isVisible());
      // Each Next is scheduled just before the Press that opens that dialog; handlers nest list,
      // editor, condition dialog.
      Next(list, [&](QWidget* editor) {
        QCOMPARE(editor->windowTitle(), QStringLiteral("报表编辑"));
        Press(editor, QStringLiteral("确定(&O)"));
        // Messages collect across all the nested dialogs, indices 0 to 3 in the order raised, four
        // in total.
        QCOMPARE(face_.messages.value(0), QStringLiteral("报表名称不能为空!"));
        Child<QLineEdit>(editor, "edtReportName")->setText("bad/name");
        Press(editor, QStringLiteral("确定(&O)"));
        // The "/" in the name is refused as a file-name character, and the editor stays open.
        QCOMPARE(face_.messages.value(1), QStringLiteral("报表名称中含有不能用于文件名的字符!"));
        QVERIFY(editor->isVisible());
        Child<QLineEdit>(editor, "edtReportName")->setText("sales");
        Child<QLineEdit>(editor, "edtCaption")->setText("销售");
        Child<QPlainTextEdit>(editor, "edtScript")->setPlainText("select 1\ngo\nselect 2");
        // A condition through its dialog, with its checks.
        Next(editor, [&](QWidget* param) {
          QCOMPARE(param->windowTitle(), QStringLiteral("报表参数定义"));
          Press(param, QStringLiteral("确定(&O)"));
          QCOMPARE(face_.messages.value(2), QStringLiteral("参数名称不能为空!"));
          Child<QLineEdit>(param, "edtParaName")->setText("客户");
          // Index -1 leaves no kind chosen, which triggers the kind message.
          Child<QComboBox>(param, "cmbKind")->setCurrentIndex(-1);
          Press(param, QStringLiteral("确定(&O)"));
          QCOMPARE(face_.messages.value(3), QStringLiteral("请选择具体的控件类别!"));
          // Index 4 shows in the grid's column 3 as "4 下拉框".
          Child<QComboBox>(param, "cmbKind")->setCurrentIndex(4);
          Child<QLineEdit>(param, "edtVariant")->setText("cust");
          Child<QLineEdit>(param, "edtParamNote")->setText("客户的说明");
          test::Screenshot(param, "report-param-dialog");
          Press(param, QStringLiteral("确定(&O)"));
        });
        Press(editor, QStringLiteral("增加"));
        // The next 增加 starts clean: nothing of the condition before.
        Next(editor, [&](QWidget* param) {
          QCOMPARE(Child<QLineEdit>(param, "edtParaName")->text(), QString());
          QCOMPARE(Child<QLineEdit>(param, "edtParamNote")->text(), QString());
          // The reopened dialog is reset: empty name and note, kind back to index 0.
          QCOMPARE(Child<QComboBox>(param, "cmbKind")->currentIndex(), 0);
          Press(param, QStringLiteral("取消(&C)"));
        });
        Press(editor, QStringLiteral("增加"));
        auto* conditions = qobject_cast<TFrmEditReport*>(editor)->Conditions();
        // The cancelled second dialog added nothing, so one row remains.
        QCOMPARE(conditions->rowCount(), 1);
        QCOMPARE(conditions->item(0, 3)->text(), QStringLiteral("4 下拉框"));
        test::Screenshot(editor, "report-editor");
        Press(editor, QStringLiteral("确定(&O)"));
      });
      Press(list, QStringLiteral("新增"));
      QCOMPARE(list->List()->rowCount(), 1);
      QCOMPARE(list->List()->item(0, 1)->text(), QStringLiteral("销售"));
      test::Screenshot(list, "report-list");
    });
    QCOMPARE(face_.messages.size(), 4);
    QCOMPARE(reports_->Count(), 1);
    const auto report = reports_->FindReport("sales");
    QVERIFY(report != nullptr);
    // The "\n" breaks typed into the script are stored as CRLF.
    QCOMPARE(report->script, std::string("select 1\r\ngo\r\nselect 2"));
    QCOMPARE(report->conditions.At(0)->sqlvariant, std::string("cust"));
    // The condition's width comes out as 120 without any width set in the dialog.
    QCOMPARE(report->conditions.At(0)->controlwidth, 120);
    // The new report is listed in rpt.ini and written to its own xml file.
    QVERIFY(ReadFile(Scripts() / "rpt.ini").find("sales.xml") != std::string::npos);
    TReportDefine read;
    QVERIFY(read.LoadFromFile(Scripts() / "sales.xml"));
    QCOMPARE(read.reportcaption, std::string("销售"));
  }

  // Selection mode: the groups of rptcategorys.conf, a name there without a group
  // listing nothing; the title bar's close with a report selected chooses it.
  void selectionModeListsTheGroupNames() {
    reports_->categories.Add({"20240101000000", "销售", ""});
    // A group name with no category behind it becomes a tree node of its own.
    reports_->GroupNames = {"销售", "只在文件中"};
    for (const char* name : {"r1", "r2"}) {
      auto report = std::make_shared<TReportDefine>();
      report->reportname = name;
      report->SetReportId(name);
      if (std::string(name) == "r1") report->reporttype = "20240101000000";
      reports_->AddReport(report);
    }
    TfrmReport list(*reports_, TfrmReport::Mode::Selection, face_);
    QTreeWidget* tree = list.Tree();
    // Three top-level nodes; the first lists both reports, the category node only r1, the
    // file-only name none.
    QCOMPARE(tree->topLevelItemCount(), 3);
    QCOMPARE(list.List()->rowCount(), 2);
    tree->setCurrentItem(tree->topLevelItem(1));
    QCOMPARE(list.List()->rowCount(), 1);
    QCOMPARE(list.List()->item(0, 0)->text(), QString("r1"));
    tree->setCurrentItem(tree->topLevelItem(2));
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("只在文件中"));
    QCOMPARE(list.List()->rowCount(), 0);

    // Closed by its title bar: without a selection nothing is chosen, with one it is.
    tree->setCurrentItem(tree->topLevelItem(0));
    list.show();
    list.close();
    // Closing by the title bar with no report selected rejects and chooses nothing.
    QCOMPARE(list.result(), int(QDialog::Rejected));
    QVERIFY(list.Chosen() == nullptr);
    list.show();
    list.SelectReport(reports_->FindReport("r2").get());
    list.close();
    // With a report selected the same close accepts and returns that report.
    QCOMPARE(list.result(), int(QDialog::Accepted));
    QVERIFY(list.Chosen() == reports_->FindReport("r2"));
  }

  void cancelLeavesReportAndFileUnchanged() {
    auto report = std::make_shared<TReportDefine>();
    report->reportname = "r1";
    report->SetReportId("r1");
    report->AddCondition().paraname = "a";
    reports_->AddReport(report);
    QVERIFY(reports_->SaveReports());
    const std::string before = ReadFile(Scripts() / "r1.xml");
    WithList([&](TfrmReport* list) {
      list->SelectReport(report.get());
      Next(list, [&](QWidget* editor) {
        // An existing report's name cannot be changed in the editor.
        QVERIFY(Child<QLineEdit>(editor, "edtReportName")->isReadOnly());
        Child<QLineEdit>(editor, "edtCaption")->setText("changed");
        auto* conditions = qobject_cast<TFrmEditReport*>(editor)->Conditions();
        conditions->selectRow(0);
        // The queued answer confirms the deletion question below.
        face_.answers = {true};
        Press(editor, QStringLiteral("删除"));
        QCOMPARE(conditions->rowCount(), 0);
        Press(editor, QStringLiteral("取消(&C)"));
      });
      Press(list, QStringLiteral("修改"));
    });
    QCOMPARE(face_.questions, QStringList{QStringLiteral("确定删除该参数?")});
    QCOMPARE(report->conditions.Count(), 1);
    QCOMPARE(report->reportcaption, std::string());
    // Cancel drops the edited copy: the report keeps its condition and empty caption, and the file
    // bytes are unchanged.
    QCOMPARE(ReadFile(Scripts() / "r1.xml"), before);
  }

  void changeMoveDeleteExportImport() {
    auto report = std::make_shared<TReportDefine>();
    report->reportname = "r1";
    report->SetReportId("r1");
    report->AddCondition().paraname = "a";
    report->AddCondition().paraname = "b";
    reports_->AddReport(report);
    QVERIFY(reports_->SaveReports());
    const QString exported = dir_.filePath("out/copy");
    fs::create_directories(dir_.filePath("out").toStdString());
    WithList([&](TfrmReport* list) {
      // With nothing selected, a message is shown and no editor opens.
      Press(list, QStringLiteral("修改"));  // nothing selected
      list->SelectReport(report.get());
      Next(list, [&](QWidget* editor) {
        auto* conditions = qobject_cast<TFrmEditReport*>(editor)->Conditions();
        conditions->selectRow(1);
        Press(editor, QStringLiteral("上移(&U)"));
        QCOMPARE(conditions->item(0, 0)->text(), QStringLiteral("b"));
        // Moving a row up keeps it selected at its new place.
        QCOMPARE(conditions->selectedItems().value(0)->row(), 0);
        Press(editor, QStringLiteral("上移(&U)"));  // first row: nothing happens
        QCOMPARE(conditions->item(0, 0)->text(), QStringLiteral("b"));
        Child<QLineEdit>(editor, "edtCaption")->setText("新标题");
        Press(editor, QStringLiteral("确定(&O)"));
      });
      Press(list, QStringLiteral("修改"));
      list->SelectReport(report.get());
      // The export pick has no extension; the file is written as that path plus ".xml", which the
      // import pick below uses.
      face_.savePicks = {exported};
      Press(list, QStringLiteral("导出"));
      // Importing the exported copy under a new name (import needs a selected report).
      list->SelectReport(report.get());
      face_.openPicks = {exported + ".xml"};
      Next(list, [&](QWidget* editor) {
        QCOMPARE(Child<QLineEdit>(editor, "edtCaption")->text(), QStringLiteral("新标题"));
        Child<QLineEdit>(editor, "edtReportName")->setText("r2");
        Press(editor, QStringLiteral("确定(&O)"));
      });
      Press(list, QStringLiteral("导入"));
      QCOMPARE(list->List()->rowCount(), 2);
      list->SelectReport(report.get());
      // The first delete question is answered no, the second yes; both ask the same text.
      face_.answers = {false, true};
      Press(list, QStringLiteral("删除"));
      QCOMPARE(list->List()->rowCount(), 2);
      list->SelectReport(report.get());
      Press(list, QStringLiteral("删除"));
      QCOMPARE(list->List()->rowCount(), 1);
    });
    QCOMPARE(face_.messages.value(0), QStringLiteral("请选择待修改的查询定义!"));
    QCOMPARE(face_.questions,
             (QStringList{QStringLiteral("确定删除报表r1?"), QStringLiteral("确定删除报表r1?")}));
    QCOMPARE(reports_->Count(), 1);
    TReportDefine read;
    QVERIFY(read.LoadFromFile(Scripts() / "r1.xml"));
    QCOMPARE(read.reportcaption, std::string("新标题"));
    QCOMPARE(read.conditions.At(0)->paraname, std::string("b"));
    QVERIFY(read.LoadFromFile((exported + ".xml").toStdString()));
    // Exporting to another path does not change the report's own file name.
    QCOMPARE(report->FileName(), Scripts() / "r1.xml");  // the report keeps its file

    QVERIFY(reports_->FindReport("r2") != nullptr);
    QVERIFY(fs::exists(Scripts() / "r2.xml"));
  }

  // A file that cannot be read opens no editor: the reason is shown.
  void importOfAnUnreadableFileSaysWhy() {
    auto report = std::make_shared<TReportDefine>();
    report->reportname = "r1";
    report->SetReportId("r1");
    reports_->AddReport(report);
    QVERIFY(reports_->SaveReports());
    const QString folder = dir_.filePath("folder.xml");
    // A folder named like an xml file gives the import a path it cannot read as a file.
    fs::create_directories(folder.toStdString());
    bool edited = false;
    WithList([&](TfrmReport* list) {
      list->SelectReport(report.get());
      face_.openPicks = {folder};
      // An editor opened by mistake is closed at once.
      QTimer::singleShot(0, list, [&edited, list] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == list) return;
        edited = true;
        qobject_cast<QDialog*>(modal)->reject();
      });
      Press(list, QStringLiteral("导入"));
    });
    QVERIFY(!edited);
    QCOMPARE(face_.messages.size(), 1);
    // The message starts with the error prefix and is followed by the reason.
    QVERIFY2(face_.messages[0].startsWith(QStringLiteral("出现错误: ")),
             qPrintable(face_.messages[0]));
    QCOMPARE(reports_->Count(), 1);
  }

  // The empty kind is a kind: a summary that only marks a chart's label column.
  void summaryDialogTakesTheEmptyKind() {
    const struct {
      int kind;
      bool accepted;
    } cases[] = {{-1, false}, {0, true}, {2, true}};
    for (const auto& c : cases) {
      QStringList refused;
      // Refusal texts go to this callback instead of a face, one per refused press.
      TReportSumDialog dialog([&](const QString& text) { refused << text; });
      dialog.ResetForNew();
      Child<QLineEdit>(&dialog, "edtField")->setText("city");
      Child<QComboBox>(&dialog, "cmbSumKind")->setCurrentIndex(c.kind);
      Child<QComboBox>(&dialog, "cmbChartRole")->setCurrentIndex(kChartX);
      dialog.show();
      Press(&dialog, QStringLiteral("确定(&O)"));
      QCOMPARE(dialog.result() == QDialog::Accepted, c.accepted);
      QCOMPARE(refused, c.accepted ? QStringList() : QStringList{"请选择具体的汇总类别!"});
      if (!c.accepted) continue;
      TReportSumInfo summary;
      dialog.TakeOver(summary);
      QCOMPARE(summary.sumtype, c.kind);
      // TakeOver copies the chosen kind and chart role into the summary.
      QCOMPARE(summary.chartpos, kChartX);
    }
  }

  void groups() {
    WithList([&](TfrmReport* list) {
      Next(list, [&](QWidget* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("新增分组"));
        Press(dialog, QStringLiteral("确定(&O)"));
        QCOMPARE(face_.messages.value(0), QStringLiteral("请输入报表分组的名称!"));
        Child<QLineEdit>(dialog, "edtGroupName")->setText("财务");
        Press(dialog, QStringLiteral("确定(&O)"));
      });
      // The signal is emitted directly, so the dialog handler runs without a menu.
      emit list->NewGroup();
      QCOMPARE(reports_->categories.Count(), 1);
      const std::string top = reports_->categories.At(0)->cateid;
      // A child of it.
      Next(list, [&](QWidget* dialog) {
        Child<QLineEdit>(dialog, "edtGroupName")->setText("应收");
        auto* tree = Child<QTreeWidget>(dialog, "parentTree");
        // Picking a parent in the dialog's tree makes the new group its child with a fresh id.
        tree->setCurrentItem(tree->topLevelItem(0));
        Press(dialog, QStringLiteral("确定(&O)"));
      });
      emit list->NewGroup();
      QCOMPARE(reports_->categories.Count(), 2);
      QCOMPARE(reports_->categories.At(1)->parentid, top);
      QVERIFY(reports_->categories.At(1)->cateid != top);
      // The top group cannot move under its own child.
      list->Tree()->setCurrentItem(list->Tree()->topLevelItem(0)->child(0));
      Next(list, [&](QWidget* dialog) {
        auto* tree = Child<QTreeWidget>(dialog, "parentTree");
        // Choosing the group's own child as its parent is refused with a message, and the dialog
        // stays open.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        Press(dialog, QStringLiteral("确定(&O)"));
        QCOMPARE(face_.messages.value(1),
                 QStringLiteral("不能选择本分组或其下级分组作为父级分组!"));
        Child<QLineEdit>(dialog, "edtGroupName")->setText("财务部");
        // No parent selected keeps the renamed group at the top.
        tree->setCurrentItem(nullptr);
        Press(dialog, QStringLiteral("确定(&O)"));
      });
      emit list->ChangeGroup();
      QCOMPARE(reports_->categories.At(0)->catename, std::string("财务部"));
      face_.answers = {true};
      // child(0)->child(0) is the child group, which the queued yes deletes.
      list->Tree()->setCurrentItem(list->Tree()->topLevelItem(0)->child(0)->child(0));
      emit list->DeleteGroup();
    });
    QCOMPARE(face_.questions, QStringList{QStringLiteral("确定删除分组:应收?")});
    QCOMPARE(reports_->categories.Count(), 1);
    // Written at once, and every name ever made kept in rptcategorys.conf.
    TReportDefineCollection again(Scripts());
    again.LoadGroups();
    QCOMPARE(again.categories.Count(), 1);
    // Reloaded from disk: one category, while the group names keep both names made through
    // NewGroup, in creation order; the rename is not among them.
    QCOMPARE(again.GroupNames, (std::vector<std::string>{"财务", "应收"}));
  }
};

QTEST_MAIN(ReportDesignerTest)
#include "tst_report_designer.moc"
