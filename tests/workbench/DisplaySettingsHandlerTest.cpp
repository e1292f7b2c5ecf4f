/*
 * Tests TDisplaySettingsHandler, which edits, saves and deletes a tab's column display settings. A
 * scripted face records every message and question, and answers questions from a queue. A
 * temporary directory holds the settings file that each save or delete writes. The fixture's tab
 * starts with no stored settings and an empty working copy, and StoreSettings fills the stored
 * side, so each test decides whether stored settings exist. The grid shows columns a and b at
 * widths 111 and 222, which edits and saves pick up.
 */
#include "workbench/core/DisplaySettingsHandler.h"

#include <gtest/gtest.h>

#include <deque>

#include "tests/platform/TempDir.h"
#include "workbench/core/DesktopFace.h"
#include "workbench/core/GridLook.h"

namespace scr {
namespace {

// Stands in for the desktop: the file pickers return empty text, and opening with the desktop
// fails.
class ScriptedFace : public TDesktopFace {
 public:
  std::vector<std::string> messages, questions;
  std::deque<bool> answers;
  void ShowMessage(const QString& text, TMessageKind, const QString&) override {
    messages.push_back(text.toStdString());
  }
  bool Ask(const QString& text, const QString&, bool) override {
    questions.push_back(text.toStdString());
    // An empty queue answers yes, so tests that queue nothing get consent.
    const bool answer = answers.empty() || answers.front();
    if (!answers.empty()) answers.pop_front();
    return answer;
  }
  QString PickOpenFile(const QString&, const QString&, const QString&) override { return {}; }
  QString PickSaveFile(const QString&, const QString&, const QString&, QString*) override {
    return {};
  }
  QString PickFolder(const QString&, const QString&) override { return {}; }
  bool OpenWithDesktop(const QString&) override { return false; }
};

TReportFieldSet Field(const char* name, int width, int sumtype = 0) {
  TReportFieldSet field;
  field.fieldname = name;
  field.dispwidth = width;
  field.sumtype = sumtype;
  return field;
}

class DisplaySettingsHandlerTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  ScriptedFace face;
  // face is declared before handler, so it is built before handler is given it.
  TDisplaySettingsHandler handler{face};
  std::shared_ptr<TReportDefine> stored;
  TReportDefine working;
  // Built from stored, still null here, and the empty working copy. The tests read and change
  // tab.stored and tab.working.
  TTabDisplaySettings tab{stored, working, {}};
  const std::vector<TShownColumn> shown = {{"a", 111}, {"b", 222}};
  const TShownGrid grid{shown, false, 1};

  // The stored settings hold field a (width 50, sumtype 2), a field gone that the grid does not
  // show, a font and one fixed column. They are tied to settings.rpt in the temporary directory.
  void StoreSettings() {
    tab.stored = std::make_shared<TReportDefine>();
    tab.stored->reportname = "月报";
    tab.stored->fieldSets.Add(Field("a", 50, 2));
    tab.stored->fieldSets.Add(Field("gone", 70));
    tab.stored->gridfontname = "宋体";
    tab.stored->fixcols = 1;
    tab.stored->SetFileName(dir / "settings.rpt");
  }
};

// With the result flag false, the edit callback is never called and the scope is Nothing.
TEST_F(DisplaySettingsHandlerTest, NothingWithoutAResult) {
  bool opened = false;
  EXPECT_EQ(handler.EditProperties(tab, false, grid,
                                   [&](const TReportDefine&, TReportDefine&) {
                                     opened = true;
                                     return true;
                                   }),
            TApplyScope::Nothing);
  EXPECT_FALSE(opened);
}

// The callback opens on the working copy and takes into it. Conditions are emptied and field
// widths come from the shown grid. Sumtype and the settings the grid lacks come from the stored
// copy, and b, which only the grid has, is added.
TEST_F(DisplaySettingsHandlerTest, PropertiesOpenOnTheWorkingCopyWithCurrentWidths) {
  StoreSettings();
  tab.working.AddCondition();  // emptied of conditions first
  const TReportDefine* openedOn = nullptr;
  auto edit = [&](const TReportDefine& openOn, TReportDefine& takeInto) {
    openedOn = &openOn;
    EXPECT_EQ(&takeInto, &tab.working);
    return true;
  };
  EXPECT_EQ(handler.EditProperties(tab, true, grid, edit), TApplyScope::Everything);
  EXPECT_EQ(openedOn, &tab.working);
  EXPECT_EQ(tab.working.conditions.Count(), 0);
  EXPECT_EQ(tab.working.FindFieldSet("a")->dispwidth, 111);  // the shown column's width
  EXPECT_EQ(tab.working.FindFieldSet("a")->sumtype, 2);
  EXPECT_EQ(tab.working.FindFieldSet("gone")->dispwidth, 70);
  EXPECT_EQ(tab.working.FindFieldSet("b")->dispwidth, 222);  // the grid's column, described
  EXPECT_EQ(tab.working.gridfontname, "宋体");
  EXPECT_EQ(tab.working.fixcols, 1);
  EXPECT_EQ(tab.stored->FindFieldSet("a")->dispwidth, 50);  // stored settings untouched

  // A callback returning false yields ExtendedDownward, not Nothing.
  EXPECT_EQ(handler.EditProperties(tab, true, grid,
                                   [](const TReportDefine&, TReportDefine&) { return false; }),
            TApplyScope::ExtendedDownward);
}

// Without stored settings new empty ones are made, and the dialog opens on the grid
// as it is: 确定 without an edit changes nothing (no column shrinks to the dialog's
// default width, the record numbers stay, nothing turns black).
TEST_F(DisplaySettingsHandlerTest, ConfirmingWithoutAnEditChangesNothing) {
  const TShownGrid shownGrid{
      {{"a", 120, true, "金额", 2, ""}, {"b", 0, false, "b", 0, ""}}, true, 1};
  const TReportDefine* openedOn = nullptr;
  handler.EditProperties(tab, true, shownGrid, [&](const TReportDefine& openOn, TReportDefine&) {
    openedOn = &openOn;
    return true;
  });
  // New empty stored settings are made, with no field sets.
  ASSERT_TRUE(tab.stored);
  EXPECT_EQ(tab.stored->fieldSets.Count(), 0);
  EXPECT_EQ(openedOn, &tab.working);

  ResultTable table;
  table.AddColumn({"a", 0, 0});
  table.AddColumn({"b", 0, 0});
  // The shown grid's width, visibility, title, footer kind, record numbers and frozen columns pass
  // through to the look. Fonts and colours stay at their defaults: no family, 0 points, window
  // background and window text.
  const TGridLook look = ResolveGridLook(tab.working, table, TLookScope::Everything);
  ASSERT_EQ(look.columns.size(), 2u);
  EXPECT_EQ(look.columns[0].width, 120);
  EXPECT_TRUE(look.columns[0].visible);
  EXPECT_EQ(look.columns[0].title, QStringLiteral("金额"));
  EXPECT_EQ(look.columns[0].footerKind, 2);
  EXPECT_FALSE(look.columns[1].visible);
  EXPECT_TRUE(look.showRecordNumbers);
  EXPECT_EQ(look.frozenColumns, 1);
  EXPECT_TRUE(look.titleFont.family.isEmpty());
  EXPECT_EQ(look.titleFont.points, 0);
  ASSERT_TRUE(look.background.has_value());
  EXPECT_EQ(look.background->role, TLookColour::Role::Window);
  EXPECT_EQ(look.dataFont.colour->role, TLookColour::Role::WindowText);
}

// With no stored settings, saving returns false and asks nothing.
TEST_F(DisplaySettingsHandlerTest, SaveCopiesTheWorkingCopyAfterConsent) {
  EXPECT_FALSE(handler.SaveCurrent(tab, shown));
  EXPECT_TRUE(face.questions.empty());  // no stored settings: nothing happens

  StoreSettings();
  tab.working.fieldSets.Add(Field("a", 10, 4));
  tab.working.fieldSets.Add(Field("b", 20));
  tab.working.titleheight = 30;
  // The first question is refused, so nothing changes and two field sets remain; the second is
  // accepted.
  face.answers = {false, true};
  EXPECT_FALSE(handler.SaveCurrent(tab, shown));
  EXPECT_EQ(tab.stored->fieldSets.Count(), 2);
  EXPECT_TRUE(handler.SaveCurrent(tab, shown));
  ASSERT_EQ(face.questions.size(), 2u);
  EXPECT_EQ(face.questions[0],
            "系统将保存列的显示/隐藏、列的宽度、合计等属性，如果您只是临时性调整，建议您不要保存，"
            "在表格属性菜单项设置字段属性即可。确定需要保存列属性设置吗?");

  TReportDefine written;
  ASSERT_TRUE(written.LoadFromFile(dir / "settings.rpt"));
  // The file gets the working sumtype 4 but the shown widths 111 and 222, not the working copy's
  // 10 and 20. gone keeps 70, and titleheight 30 comes from the working copy.
  ASSERT_EQ(written.fieldSets.Count(), 3);  // "b" appended
  EXPECT_EQ(written.FindFieldSet("a")->sumtype, 4);
  EXPECT_EQ(written.FindFieldSet("a")->dispwidth, 111);
  EXPECT_EQ(written.FindFieldSet("b")->dispwidth, 222);
  EXPECT_EQ(written.FindFieldSet("gone")->dispwidth, 70);
  EXPECT_EQ(written.titleheight, 30);
}

// Refusing keeps both field sets. Consenting empties them in the file, while other settings such
// as the font stay.
TEST_F(DisplaySettingsHandlerTest, DeleteRemovesTheFieldSettingsAfterConsent) {
  StoreSettings();
  face.answers = {false, true};
  EXPECT_FALSE(handler.DeleteStored(tab));
  EXPECT_EQ(tab.stored->fieldSets.Count(), 2);
  EXPECT_TRUE(handler.DeleteStored(tab));
  EXPECT_EQ(face.questions[0], "您确定要删除<月报>列的显示/隐藏、列的宽度、合计等属性设置吗?");
  TReportDefine written;
  ASSERT_TRUE(written.LoadFromFile(dir / "settings.rpt"));
  EXPECT_EQ(written.fieldSets.Count(), 0);
  EXPECT_EQ(written.gridfontname, "宋体");
}

// A folder that does not exist makes the write fail. With no queued answers consent is given, so
// DeleteStored reaches the write, returns false, and shows one message naming the file.
TEST_F(DisplaySettingsHandlerTest, FailedWriteIsReported) {
  StoreSettings();
  tab.stored->SetFileName(dir / "missing" / "settings.rpt");
  EXPECT_FALSE(handler.DeleteStored(tab));
  ASSERT_EQ(face.messages.size(), 1u);
  EXPECT_NE(face.messages[0].find("settings.rpt"), std::string::npos);
}

}  // namespace
}  // namespace scr
