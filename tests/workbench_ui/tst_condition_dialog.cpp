// The condition dialog built from a report: controls per kind, typing, Enter,
// the required check, clearing, drop-down lists, the lookup grid, the after-script.
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include "tests/workbench/ComposerCases.h"
#include "tests/workbench_ui/ModalDriver.h"
#include "tests/workbench_ui/RecordingDesktopFace.h"
#include "tests/workbench_ui/Screenshot.h"
#include "tests/workbench_ui/ScriptedReportQuery.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/ui/LDComboBox.h"
#include "workbench/ui/LookupPopup.h"
#include "workbench/ui/ReportConditionDialog.h"
#include "workbench/ui/ReportFramework.h"
#include "workbench/ui/UIJunction.h"

using namespace scr;

namespace {

// Every condition gets yes/no texts and allownull true, so the required check only shows up where
// a test sets allownull to false.
TReportDetail Condition(const char* name, const char* kind, const char* paravalue = "") {
  TReportDetail c;
  c.paraname = name;
  c.controltype = kind;
  c.paravalue = paravalue;
  c.yesvalue = "是";
  c.novalue = "否";
  c.allownull = true;
  return c;
}

// One condition of every kind.
std::shared_ptr<TReportDefine> EveryKind() {
  // Ten conditions, controltype "0" through "9", one of each kind in index order; the tests
  // address them by that index.
  auto report = std::make_shared<TReportDefine>();
  report->reportcaption = "销售查询";
  report->background = -16777201;  // the button face, as the editor stores it
  report->AddCondition(Condition("客户", "0", "张三"));
  report->AddCondition(Condition("数量", "1"));
  report->AddCondition(Condition("日期", "2", "2009-01-01"));
  report->AddCondition(Condition("含税", "3", "是"));
  // The drop-down's list comes from the province query answered in Answers: three rows, with "浙江"
  // as the start value.
  TReportDetail& province = report->AddCondition(Condition("省份", "4", "浙江"));
  province.advalueid = "select name, code from province";
  TReportDetail& goods = report->AddCondition(Condition("商品", "5"));
  // Kind 5 opens a lookup grid: the grid is searched on the py column and the picked row's id is
  // stored, so choosing the third fruit stores "3".
  goods.advalueid = "select id, name, py from goods";
  goods.valfield = "id";
  goods.capfield = "py";
  TReportDetail& city = report->AddCondition(Condition("城市", "6"));
  city.advalueid = "select name, code from city";
  report->AddCondition(Condition("说明", "7", "一\r\n二"));
  // Height 20 keeps the separator line in the same 130x20 box the layout check expects of every
  // control.
  report->AddCondition(Condition("分隔", "8")).controlheight = 20;
  TReportDetail& sex = report->AddCondition(Condition("性别", "9", "女"));
  // Pairs are value@caption separated by ~; the value part is stored, so clicking the first radio
  // stores "M", while "女" preselects the second.
  sex.keyvalues = "M@男~F@女";
  // The script lists every value, so a test sees what an execute handed over.
  int index = 0;
  for (TReportDetail& c : report->conditions) {
    // Variables c0 to c9 and a script of "name=:cN;" pieces, so an executed text contains
    // "name=value;" for each condition, e.g. "商品=7;".
    c.sqlvariant = "c" + std::to_string(index++);
    report->script += c.paraname + "=:" + c.sqlvariant + ";";
  }
  return report;
}

}  // namespace

class ConditionDialogTest : public QObject {
  Q_OBJECT

  QTemporaryDir scripts_;
  // Records messages and questions; init resets it so each test starts with empty lists.
  test::TRecordingDesktopFace face_;
  std::shared_ptr<test::ScriptedReportQuery> query_;
  // Created anew in init and destroyed in cleanup, so no dialog or junction carries over between
  // tests.
  std::unique_ptr<TReportFramework> runner_;

  // Scripted answers are keyed by the exact SQL text; the first row of each answer holds the
  // column names.
  void Answers() {
    query_->Answer("select name, code from province",
                   {{"name", "code"}, {"北京", "BJ"}, {"浙江", "ZJ"}, {"浙江舟山", "ZJZS"}});
    query_->Answer("select name, code from city", {{"name", "code"}, {"杭州", "HZ"}});
    query_->Answer(
        "select id, name, py from goods",
        {{"id", "name", "py"}, {"1", "苹果", "PG"}, {"2", "香蕉", "XJ"}, {"3", "西瓜", "XG"}});
  }

  // Opens the report non-modally and waits for its lists.
  TReportConditionDialog* Open(std::shared_ptr<TReportDefine> report) {
    // The spy exists before opening, so a ListsLoaded emitted during OpenConditions is still
    // caught; it waits (up to 2 s) only when nothing came yet.
    QSignalSpy lists(runner_.get(), &TReportFramework::ListsLoaded);
    runner_->SetCurrentReport(std::move(report));
    runner_->OpenConditions();
    if (lists.isEmpty()) lists.wait(2000);
    return runner_->ConditionDialog();
  }
  QWidget* ControlOf(int condition) {
    // Looks up the junction whose Id is the condition index; failing that, the first child widget
    // of the control area is returned.
    for (TUIJunction* j : runner_->Junctions())
      if (j->Id() == condition) return j->Control();
    return runner_->ConditionDialog()->ControlArea()->findChildren<QWidget*>().value(0);
  }
  std::string Value(int condition) {
    // Reads currentValue from the report itself, so it shows what the controls wrote back rather
    // than what they display.
    return runner_->CurrentReport()->conditions.At(condition)->currentValue;
  }

 private slots:
  void init() {
    // The face is reset and the query rebuilt with its answers before the framework is created on
    // them.
    face_ = {};
    query_ = std::make_shared<test::ScriptedReportQuery>();
    Answers();
    runner_ = std::make_unique<TReportFramework>(face_, scripts_.path().toStdString());
    runner_->SetQuery(query_);
  }
  void cleanup() { runner_.reset(); }

  void controlsPerKind() {
    TReportConditionDialog* dialog = Open(EveryKind());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("销售查询"));
    QVERIFY(!dialog->isModal());
    QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    struct Expect {
      const char* className;
      int top;
      const char* value;
    };
    const Expect expected[] = {
        {"QLineEdit", 20, "张三"},
        {"QLineEdit", 44, "0"},
        {"QDateEdit", 68, "2009-01-01"},
        {"QCheckBox", 92, "是"},
        {"scr::TLDComboBox", 116, "浙江"},
        {"QLineEdit", 140, ""},
        {"scr::TLDComboBox", 164, ""},
        {"QPlainTextEdit", 188, "一\r\n二"},
        {"QFrame", 212, ""},
        {"QGroupBox", 236, "女"},
    };
    // Only direct children of the control area are searched, which skips the radio buttons inside
    // the group box and the drop-down's inner widgets.
    const QList<QWidget*> controls =
        dialog->ControlArea()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < 10; ++i) {
      QWidget* control = nullptr;
      for (QWidget* w : controls)
        if (w->property("conditionIndex").toInt() == i && w->property("conditionIndex").isValid())
          control = w;
      QVERIFY2(control != nullptr, qPrintable(QString::number(i)));
      QCOMPARE(control->metaObject()->className(), expected[i].className);
      // Controls sit at x 132, 130x20, stepping 24 px from 20: condition i has top 20 + 24*i, so
      // the last (i = 9) is at 236.
      QCOMPARE(control->geometry(), QRect(132, expected[i].top, 130, 20));
      // Start values: an empty number shows "0", the check box holds its yes text, the empty
      // lookup and list-only box hold "".
      QCOMPARE(QString::fromStdString(Value(i)), QString::fromUtf8(expected[i].value));
    }
    // Labels right-aligned before the control.
    const auto labels = dialog->ControlArea()->findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
      // A label is 110 wide at x 20, two pixels lower than its control's top of 20.
      return l->text() == QStringLiteral("客户") && l->geometry() == QRect(20, 22, 110, 20);
    }));
    // 20 above, 10 rows of 24, 100 below: 360.
    QCOMPARE(dialog->height(), 20 + 10 * 24 + 100);
    QCOMPARE(dialog->width(), 500);
    test::Screenshot(dialog, "condition-dialog");
  }

  void customLayout() {
    auto report = EveryKind();
    // With custompos the stored positions and the report's own width and height are used instead
    // of the automatic rows.
    report->custompos = true;
    report->width = 620;
    report->height = 260;
    int index = 0;
    for (TReportDetail& c : report->conditions) {
      // Two columns 300 px apart and rows 44 apart; tips sit 22 px under each control.
      const int column = index % 2, row = index / 2;
      c.labelleft = 10 + column * 300, c.labeltop = 20 + row * 44, c.lblwidth = 60;
      c.ctrlleft = 75 + column * 300, c.ctrltop = 20 + row * 44, c.controlwidth = 150;
      c.tipleft = 75 + column * 300, c.tiptop = 42 + row * 44, c.tipwidth = 150;
      c.note = "提示: " + c.paraname;
      ++index;
    }
    TReportConditionDialog* dialog = Open(report);
    // Condition 3 is column 1, row 1: left 75 + 300 = 375, top 20 + 44 = 64, width 150.
    QCOMPARE(ControlOf(3)->geometry(), QRect(375, 64, 150, 20));
    // The dialog adds 20 to each stored dimension: 620x260 becomes 640x280.
    QCOMPARE(dialog->size(), QSize(640, 280));
    test::Screenshot(dialog, "condition-dialog-custom");
  }

  void typingSetsValues() {
    Open(EveryKind());
    auto* name = qobject_cast<QLineEdit*>(ControlOf(0));
    name->clear();
    QTest::keyClicks(name, "Li Si");
    QCOMPARE(Value(0), std::string("Li Si"));
    auto* number = qobject_cast<QLineEdit*>(ControlOf(1));
    QTest::keyClicks(number, "12.50");
    // The stored number is normalised ("12.50" becomes "12.5") while the box keeps the typed text.
    QCOMPARE(Value(1), std::string("12.5"));
    QTest::keyClicks(number, "x");  // refused by the box
    QCOMPARE(number->text(), QStringLiteral("12.50"));
    qobject_cast<QDateEdit*>(ControlOf(2))->setDate(QDate(2009, 2, 1));
    QCOMPARE(Value(2), std::string("2009-02-01"));
    qobject_cast<QCheckBox*>(ControlOf(3))->click();
    // Unchecking the box stores the condition's no text.
    QCOMPARE(Value(3), std::string("否"));
    auto* memo = qobject_cast<QPlainTextEdit*>(ControlOf(7));
    memo->clear();
    QTest::keyClicks(memo, "a");
    QTest::keyClick(memo, Qt::Key_Return);  // Enter in a memo is a new line
    QTest::keyClicks(memo, "b");
    // Memo lines are stored joined by CRLF, whatever key produced the break.
    QCOMPARE(Value(7), std::string("a\r\nb"));
    const auto radios = ControlOf(9)->findChildren<QRadioButton*>();
    QCOMPARE(radios.size(), 2);
    QVERIFY(radios[1]->isChecked());
    radios[0]->click();
    QCOMPARE(Value(9), std::string("M"));
  }

  void dropDownSearch() {
    Open(EveryKind());
    auto* box = qobject_cast<TLDComboBox*>(ControlOf(4));
    // Three rows from the province answer.
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->currentText(), QStringLiteral("浙江"));
    box->ClearSelection();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Z);
    // Typed letters build a search buffer matched against the code column: "Z" reaches the ZJ row,
    // leaving "浙江" current.
    QCOMPARE(box->SearchBuffer(), QStringLiteral("Z"));
    QCOMPARE(box->currentText(), QStringLiteral("浙江"));
    QTest::keyClick(box, Qt::Key_J);
    QTest::keyClick(box, Qt::Key_Z);
    // "ZJZ" only matches ZJZS, so index 2 and its name become current and are stored.
    QCOMPARE(box->SearchBuffer(), QStringLiteral("ZJZ"));
    QCOMPARE(Value(4), std::string("浙江舟山"));
    QTest::keyClick(box, Qt::Key_Q);  // matches nothing: the selection stays
    QCOMPARE(box->currentIndex(), 2);
    QCOMPARE(Value(4), std::string("浙江舟山"));
    QTest::keyClick(box, Qt::Key_Backspace);
    // Backspace after the unmatched Q drops it again, so the buffer had grown to ZJZQ while the
    // selection stayed.
    QCOMPARE(box->SearchBuffer(), QStringLiteral("ZJZ"));
    // The list-only box takes no free text.
    auto* pick = qobject_cast<TLDComboBox*>(ControlOf(6));
    QVERIFY(!pick->isEditable());
    // In the list-only box a letter still selects by code: "H" picks the HZ row, "杭州".
    QTest::keyClick(pick, Qt::Key_H);
    QCOMPARE(Value(6), std::string("杭州"));
  }

  void enterMovesToTheNextCondition() {
    TReportConditionDialog* dialog = Open(EveryKind());
    dialog->activateWindow();
    ControlOf(0)->setFocus();
    // Return in a single-line edit moves focus to the next condition's control.
    QTest::keyClick(ControlOf(0), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), ControlOf(1));
    QTest::keyClick(ControlOf(1), Qt::Key_Return);
    // The date editor may pass focus to an inner child, so either it or a descendant is accepted.
    QVERIFY(ControlOf(2)->isAncestorOf(QApplication::focusWidget()) ||
            QApplication::focusWidget() == ControlOf(2));
    // A button edit opens its lookup grid instead.
    const size_t before = query_->sent.size();
    // Return in the lookup edit sends one request of the package-select kind and does not move
    // focus.
    QTest::keyClick(ControlOf(5), Qt::Key_Return);
    QCOMPARE(query_->sent.size(), before + 1);
    QCOMPARE(query_->sent.back().request, TReportRequest::kSelectPackage);
    // Return in the list-only drop-down moves on to the memo at index 7.
    QTest::keyClick(ControlOf(6), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), ControlOf(7));
  }

  void enterAfterTheLastConditionGoesToExecute() {
    auto two = std::make_shared<TReportDefine>();
    two->AddCondition(Condition("a", "0"));
    two->AddCondition(Condition("b", "0"));
    TReportConditionDialog* second = Open(two);
    second->activateWindow();
    // Focus checks need the dialog to be the active window first.
    QVERIFY(QTest::qWaitForWindowActive(second));
    ControlOf(1)->setFocus();
    QTest::keyClick(ControlOf(1), Qt::Key_Return);
    // Return on the last condition leaves focus on the execute button.
    QCOMPARE(QApplication::focusWidget(), runner_->ConditionDialog()->ExecuteButton());
  }

  void lookupSearchAndPick() {
    Open(EveryKind());
    auto* edit = qobject_cast<QLineEdit*>(ControlOf(5));
    QTest::keyClick(edit, Qt::Key_Return);
    TLookupPopup* popup = runner_->LookupPopup();
    QTRY_VERIFY(popup != nullptr && popup->Grid()->isVisible());
    // All three goods rows are listed before any search.
    QCOMPARE(popup->Grid()->model()->rowCount(), 3);
    QTest::keyClicks(popup->Grid(), "x");
    // Typed search text is kept in upper case; "X" lands on the XJ row (row 1), "XG" on row 2.
    QCOMPARE(popup->SearchText(), QStringLiteral("X"));
    QCOMPARE(popup->CurrentRow(), 1);
    QTest::keyClicks(popup->Grid(), "g");
    QCOMPARE(popup->CurrentRow(), 2);
    QTest::keyClicks(popup->Grid(), "q");  // nothing matches
    // An unmatched search clears the current row to -1, and Backspace restores the previous match.
    QCOMPARE(popup->CurrentRow(), -1);
    QTest::keyClick(popup->Grid(), Qt::Key_Backspace);
    QCOMPARE(popup->SearchText(), QStringLiteral("XG"));
    QCOMPARE(popup->CurrentRow(), 2);
    test::Screenshot(popup, "lookup-popup");
    QTest::keyClick(popup->Grid(), Qt::Key_Return);
    QVERIFY(!popup->isVisible());
    // Return takes the row's id, not its caption, into the edit and the condition.
    QCOMPARE(edit->text(), QStringLiteral("3"));
    QCOMPARE(Value(5), std::string("3"));
  }

  void requiredCheckThenExecute() {
    auto report = EveryKind();
    report->conditions.At(5)->allownull = false;
    // The number is required too but passes, since its empty box already holds "0".
    report->conditions.At(1)->allownull = false;  // an empty number holds "0"
    TReportConditionDialog* dialog = Open(report);
    QStringList executed;
    runner_->OnExecute = [&](QObject*, const QString& sql) { executed << sql; };
    dialog->ExecuteButton()->click();
    // The first empty required condition stops the execute with one message, and OnExecute is
    // never called.
    QCOMPARE(face_.messages, QStringList{QStringLiteral("商品的值不能为空!")});
    QVERIFY(executed.isEmpty());
    QTest::keyClicks(ControlOf(5), "7");
    // Ctrl+Enter on the dialog itself runs the same execute path as the button.
    QTest::keyClick(dialog, Qt::Key_Return, Qt::ControlModifier);  // Ctrl+Enter executes
    QCOMPARE(executed.size(), 1);
    QVERIFY(executed[0].contains(QStringLiteral("商品=7;")));
    QVERIFY(dialog->isVisible());  // the non-modal form stays open
    // The summary is " name:value" pairs in condition order, starting with a space.
    QVERIFY(runner_->ConditionSummary().startsWith(QStringLiteral(" 客户:张三 数量:0")));
  }

  void clearingAndAutoClear() {
    auto report = EveryKind();
    report->autoclearcondition = true;
    // Every condition clears after execute except the first, which keeps its typed value.
    for (TReportDetail& c : report->conditions) c.autocleardata = true;
    report->conditions.At(0)->autocleardata = false;
    TReportConditionDialog* dialog = Open(report);
    QStringList executed;
    runner_->OnExecute = [&](QObject*, const QString& sql) { executed << sql; };
    dialog->ExecuteButton()->click();
    // The text is built before the conditions are cleared.
    QVERIFY(executed.value(0).contains(QStringLiteral("含税=是;")));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const std::vector<std::string> cleared = {
        "张三", "0", today.toStdString(), "否", "", "", "", "", "", ""};
    for (int i = 0; i < 10; ++i) {
      if (i == 8) continue;  // the line holds no value
      QCOMPARE(QString::fromStdString(Value(i)), QString::fromStdString(cleared[size_t(i)]));
    }
    QCOMPARE(qobject_cast<QLineEdit*>(ControlOf(0))->text(), QStringLiteral("张三"));
    // The cleared drop-down shows no selection at all.
    QCOMPARE(qobject_cast<TLDComboBox*>(ControlOf(4))->currentIndex(), -1);
    QVERIFY(!qobject_cast<QCheckBox*>(ControlOf(3))->isChecked());
  }

  void afterScriptOnEveryClose() {
    auto report = EveryKind();
    // Statements are split on "go" lines; the second one is scripted to fail.
    report->afterscript = "update a set x=1\r\ngo\r\nupdate b set y=2";
    query_->Fail("update b set y=2", "no table b");
    TReportConditionDialog* dialog = Open(report);
    QSignalSpy done(runner_.get(), &TReportFramework::AfterScriptDone);
    QSignalSpy failed(runner_.get(), &TReportFramework::AfterScriptFailed);
    dialog->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    QVERIFY(done.wait(2000));
    // Both statements were sent, and the count of 2 includes the failed one.
    QCOMPARE(done.first().first().toInt(), 2);
    // The first statement was sent as the second-last request, with the CRLF and "go" stripped.
    QCOMPARE(query_->sent[query_->sent.size() - 2].sql, std::string("update a set x=1"));
    QCOMPARE(query_->sent.back().request, TReportRequest::kExecSql);
    // Its results are ignored: no message box; the failure is reported with the
    // statement and the service's reason.
    QVERIFY(face_.messages.isEmpty());
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(0).toString(), QString("update b set y=2"));
    QCOMPARE(failed.first().at(1).toString(), QString("no table b"));
  }

  // The composer's cases with the values typed into the dialog's controls.
  void composerCasesThroughTheDialog() {
    for (const test::ComposerCase& c : test::ComposerCases()) {
      // Only cases built from typed values alone are run; mapping and user-id cases take another
      // path.
      if (!c.mappings.empty() || c.userId != nullptr) continue;  // not from the dialog
      auto report = std::make_shared<TReportDefine>();
      report->script = c.script;
      for (const test::ComposerCondition& condition : c.conditions) {
        TReportDetail& added =
            report->AddCondition(Condition("p", std::to_string(condition.kind).c_str()));
        added.sqlvariant = condition.sqlvariant;
      }
      Open(report);
      for (int i = 0; i < static_cast<int>(c.conditions.size()); ++i) {
        const QString value = QString::fromStdString(c.conditions[size_t(i)].value);
        if (auto* date = qobject_cast<QDateEdit*>(ControlOf(i))) {
          date->setDate(QDate::fromString(value, QStringLiteral("yyyy-MM-dd")));
          continue;
        }
        auto* edit = qobject_cast<QLineEdit*>(ControlOf(i));
        edit->clear();
        for (const QChar ch : value) {
          // A key event with key code 0 and the character as text, so only the text reaches the
          // edit, whatever the character.
          QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
          QApplication::sendEvent(edit, &press);
        }
      }
      QString sql;
      runner_->OnExecute = [&](QObject*, const QString& text) { sql = text; };
      runner_->ConditionDialog()->ExecuteButton()->click();
      // c.what names the failing case in the report.
      QVERIFY2(sql == QString::fromStdString(c.expected), c.what);
    }
  }

  void linkedReportWaitsForItsListsAndTakesMappingsFirst() {
    auto linked = std::make_shared<TReportDefine>();
    // The mapping sets dept to D9, which the SQL uses instead of the condition's own D1.
    linked->script = "where p=:prov and d=:dept and c=:cust";
    TReportDetail& province = linked->AddCondition(Condition("省份", "4", "浙江"));
    province.advalueid = "select name, code from province";
    province.sqlvariant = "prov";
    linked->AddCondition(Condition("部门", "0", "D1")).sqlvariant = "dept";
    linked->AddCondition(Condition("客户", "0", "C1")).sqlvariant = "cust";
    TReportRelation relation;
    TReportRelaField& mapping = relation.fields.Add();
    mapping.paramname = "dept";
    mapping.value = "D9";
    QString sql;
    bool done = false;
    runner_->BuildLinked(linked, relation, [&](const QString& text) {
      sql = text;
      done = true;
    });
    // BuildLinked returns before its callback, which waits for the province list answer from the
    // event loop.
    QVERIFY(!done);  // the drop-down's list is still on its way
    QTRY_VERIFY(done);
    QCOMPARE(sql, QStringLiteral("where p=浙江 and d=D9 and c=C1"));
    // The summary still shows the condition's own D1; only the SQL takes the mapped value.
    QCOMPARE(runner_->ConditionSummary(), QStringLiteral(" 省份:浙江 部门:D1 客户:C1"));
    QVERIFY(!runner_->ConditionDialog()->isVisible());
  }

  void aNewDialogClosesTheOpenOneFirst() {
    auto first = EveryKind();
    // The first report carries an after-script, so replacing its dialog must send that statement.
    first->afterscript = "update a set x=1";
    Open(first);
    QPointer<TReportConditionDialog> old = runner_->ConditionDialog();
    Open(EveryKind());
    QVERIFY(old == nullptr || !old->isVisible());
    // Closing the old dialog runs the after-script through the event loop, hence the retrying
    // check.
    QTRY_VERIFY(std::any_of(query_->sent.begin(), query_->sent.end(),
                            [](const auto& sent) { return sent.sql == "update a set x=1"; }));
  }

  void modalRunReturnsTheTextOnlyWhenExecuted() {
    auto report = EveryKind();
    // The handler clicks execute as soon as the modal opens; the timer below clicks again after 50
    // ms for when the lists had not yet arrived.
    test::OnNextModal([](QWidget* dialog) {
      dialog->findChild<QPushButton*>(QStringLiteral("btnExecute"))->click();
    });
    // Executing waits for the lists; the scripted answers arrive from the event loop.
    QTimer::singleShot(50, [] {
      if (auto* d = QApplication::activeModalWidget())
        d->findChild<QPushButton*>(QStringLiteral("btnExecute"))->click();
    });
    const QString sql = runner_->RunModal(report);
    QVERIFY(sql.contains(QStringLiteral("省份=浙江;")));
    test::OnNextModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    // Escape ends the modal run with an empty text, since nothing was executed.
    QCOMPARE(runner_->RunModal(report), QString());
  }
};

QTEST_MAIN(ConditionDialogTest)
#include "tst_condition_dialog.moc"
