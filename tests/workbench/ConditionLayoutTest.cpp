// Places of conditions in the condition dialog and in the layout designer.
#include <gtest/gtest.h>

#include "workbench/reports/ConditionLayout.h"
#include "workbench/reports/ReportDefine.h"

namespace scr {
namespace {

// Builds a condition of the given kind text and control size; a size of 0 leaves it to the
// layout's defaults.
TReportDetail Condition(const char* kind, int width = 0, int height = 0) {
  TReportDetail c;
  c.controltype = kind;
  c.controlwidth = width;
  c.controlheight = height;
  return c;
}

// Default rows start at top 20, and each next row starts 4 below the previous control: 20 + 20 + 4
// = 44, then 44 + 60 + 4 = 108. Labels sit at left 20, two below their row, 110 wide. Controls sit
// at left 132, 130 by 20 unless a size is stored.
TEST(ConditionLayoutTest, DefaultDialogStacksRowsWithTipsInTheCorner) {
  TReportDefine report;
  report.AddCondition(Condition("0"));           // default size
  report.AddCondition(Condition("7", 200, 60));  // tall memo
  report.AddCondition(Condition(""));            // empty kind counts as a text box
  int width = 0, height = 0;
  const auto places = TConditionLayout::DialogPlaces(report, &width, &height);
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0].label, (TPlace{20, 22, 110, 20}));
  EXPECT_EQ(places[0].control, (TPlace{132, 20, 130, 20}));
  EXPECT_EQ(places[0].tip, (TPlace{0, 0, 110, 20}));
  EXPECT_EQ(places[1].control, (TPlace{132, 44, 200, 60}));
  EXPECT_EQ(places[1].tip, (TPlace{0, 0, 110, 20}));
  EXPECT_EQ(places[2].control.top, 44 + 64);
  EXPECT_EQ(width, 500);
  // The height is the last row's top plus its 20-high control, 4 of spacing and 100 more; the
  // default width is 500.
  EXPECT_EQ(height, 44 + 64 + 24 + 100);
}

// With custompos the stored places and widths are used, labels and tips take height 20, and the
// dialog is the report's size plus 20 each way.
TEST(ConditionLayoutTest, CustomDialogUsesStoredPlacesAndSize) {
  TReportDefine report;
  report.custompos = true;
  report.width = 600;
  report.height = 300;
  TReportDetail c = Condition("1", 90, 30);
  c.labelleft = 5, c.labeltop = 6, c.lblwidth = 70;
  c.ctrlleft = 80, c.ctrltop = 7;
  c.tipleft = 200, c.tiptop = 9, c.tipwidth = 50;
  report.AddCondition(c);
  TReportDetail noTipTop = Condition("0");
  noTipTop.ctrlleft = 300, noTipTop.ctrltop = 100;
  report.AddCondition(noTipTop);
  int width = 0, height = 0;
  const auto places = TConditionLayout::DialogPlaces(report, &width, &height);
  EXPECT_EQ(places[0].label, (TPlace{5, 6, 70, 20}));
  EXPECT_EQ(places[0].control, (TPlace{80, 7, 90, 30}));
  EXPECT_EQ(places[0].tip, (TPlace{200, 9, 50, 20}));
  // With no stored size the control gets 130 by 20 at its stored place. The tip's 264 is the
  // default column's 132 plus 130 plus 2. The second row starts at 54 because the first control is
  // 30 high (20 + 30 + 4).
  EXPECT_EQ(places[1].control, (TPlace{300, 100, 130, 20}));
  // A tip without a stored top follows the default cursor of its row.
  EXPECT_EQ(places[1].tip, (TPlace{264, 54 + 4, 110, 20}));
  EXPECT_EQ(width, 620);
  EXPECT_EQ(height, 320);
}

// Kinds 7, 8 and 9 keep their stored control place even without custompos, while kind 0 goes to
// the default column. A stored height of 2 stays, and a width of 0 becomes 130.
TEST(ConditionLayoutTest, MemoLineAndOptionsKeepStoredPlacesWithoutCustomLayout) {
  TReportDefine report;
  for (const char* kind : {"0", "7", "8", "9"}) {
    TReportDetail c = Condition(kind, 0, kind[0] == '8' ? 2 : 0);
    c.ctrlleft = 300, c.ctrltop = 10;
    report.AddCondition(c);
  }
  int width = 0, height = 0;
  const auto places = TConditionLayout::DialogPlaces(report, &width, &height);
  EXPECT_EQ(places[0].control.left, 132);  // kinds 0 to 6 follow custompos
  EXPECT_EQ(places[1].control, (TPlace{300, 10, 130, 20}));
  EXPECT_EQ(places[2].control, (TPlace{300, 10, 130, 2}));  // the line keeps its height
  EXPECT_EQ(places[3].control.left, 300);
}

// The designer treats labelleft 0 as no stored label place and puts label and tip in the default
// column. The tip's 234 is 132 plus the control's width 100 plus 2. A control with no stored place
// goes to its row's default place, top 44 for the second row.
TEST(ConditionLayoutTest, DesignerUsesDefaultColumnForItemsWithoutPlaces) {
  TReportDefine report;
  TReportDetail placedControlOnly = Condition("0", 100);
  placedControlOnly.ctrlleft = 250, placedControlOnly.ctrltop = 40;
  report.AddCondition(placedControlOnly);
  TReportDetail placed = Condition("2", 0, 30);
  placed.labelleft = 10, placed.labeltop = 90, placed.lblwidth = 0;
  placed.tipleft = 400, placed.tiptop = 90, placed.tipwidth = 60;
  report.AddCondition(placed);
  const auto places = TConditionLayout::DesignerPlaces(report);
  EXPECT_EQ(places[0].label, (TPlace{20, 20, 110, 20}));  // labelleft 0: default column
  EXPECT_EQ(places[0].control, (TPlace{250, 40, 100, 20}));
  EXPECT_EQ(places[0].tip, (TPlace{234, 20, 110, 20}));   // beside the default column
  EXPECT_EQ(places[1].label, (TPlace{10, 90, 110, 20}));  // no stored width: 110
  EXPECT_EQ(places[1].control, (TPlace{132, 44, 130, 30}));
  EXPECT_EQ(places[1].tip, (TPlace{400, 90, 60, 20}));
}

// An empty report gives a 200 by 100 panel. A width of 5000 is cut to 1000, while a height of 400
// stays.
TEST(ConditionLayoutTest, PanelStaysWithinTheEditorsRangesAndPlacesAreWrittenBack) {
  TReportDefine report;
  int width = 0, height = 0;
  TConditionLayout::PanelSize(report, &width, &height);
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 100);
  report.width = 5000, report.height = 400;
  TConditionLayout::PanelSize(report, &width, &height);
  EXPECT_EQ(width, 1000);
  EXPECT_EQ(height, 400);

  TReportDetail c;
  // TakeOver writes the label, control and tip places, in that order, into the condition's left,
  // top, width and height fields.
  TConditionLayout::TakeOver({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}, c);
  EXPECT_EQ((TPlace{c.labelleft, c.labeltop, c.lblwidth, c.lblheight}), (TPlace{1, 2, 3, 4}));
  EXPECT_EQ((TPlace{c.ctrlleft, c.ctrltop, c.controlwidth, c.controlheight}), (TPlace{5, 6, 7, 8}));
  EXPECT_EQ((TPlace{c.tipleft, c.tiptop, c.tipwidth, c.tipheight}), (TPlace{9, 10, 11, 12}));
}

}  // namespace
}  // namespace scr
