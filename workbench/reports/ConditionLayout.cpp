/*
 * Computes the label, control and tip rectangles of each condition, one row per condition starting
 * at y 20. DialogPlaces either uses a fixed column (label at 20, control at 132, tip parked at
 * 0,0) or the stored places, and also returns the dialog size. DesignerPlaces takes each stored
 * place and falls back to that same column. TakeOver writes the designer's places back into the
 * fields that both functions read.
 */
#include "workbench/reports/ConditionLayout.h"

#include <algorithm>

#include "workbench/reports/ReportDefine.h"

namespace scr {
namespace {
constexpr int kStart = 20;
constexpr int kRowHeight = 20;
constexpr int kLabelWidth = 110;
constexpr int kTipWidth = 110;
constexpr int kControlLeft = 132;  // the designer's default column of controls

// Rows are at least 24 px apart; a control taller than 20 px pushes the next row down, so a 30 px
// control gives 34.
int RowAdvance(const TReportDetail& c) {
  return c.controlheight > kRowHeight ? c.controlheight + 4 : kRowHeight + 4;
}
}  // namespace

int TConditionLayout::ControlWidth(const TReportDetail& c) {
  return c.controlwidth > 0 ? c.controlwidth : 130;
}

int TConditionLayout::ControlHeight(const TReportDetail& c) {
  // A line keeps its stored height even when it is 0 or below 20; every other kind is at least 20
  // px tall.
  if (c.Kind() == kKindLine) return c.controlheight;
  return c.controlheight > kRowHeight ? c.controlheight : kRowHeight;
}

std::vector<TConditionPlaces> TConditionLayout::DialogPlaces(const TReportDefine& report,
                                                             int* width, int* height) {
  std::vector<TConditionPlaces> places;
  const bool custom = report.custompos;
  int y = kStart;
  for (const TReportDetail& c : report.conditions) {
    int x = kStart;
    TConditionPlaces p;
    p.label = custom ? TPlace{c.labelleft, c.labeltop, c.lblwidth, kRowHeight}
                     : TPlace{x, y + 2, kLabelWidth, kRowHeight};
    // 20 + 112 puts the default control at 132, the same column as the designer's kControlLeft.
    x += 112;
    const int kind = c.Kind();
    // From kKindMemo on, a kind keeps its stored control place whenever ctrlleft is nonzero, even
    // in the default layout; earlier kinds follow custompos alone.
    const bool ownPlace = kind >= kKindMemo ? c.ctrlleft != 0 : custom;
    p.control = ownPlace ? TPlace{c.ctrlleft, c.ctrltop, ControlWidth(c), ControlHeight(c)}
                         : TPlace{x, y, ControlWidth(c), ControlHeight(c)};
    // The tip follows the control as it is drawn (a default width counts as 130).
    x += ControlWidth(c) + 2;
    const int tipWidth = c.tipwidth > 0 ? c.tipwidth : kTipWidth;
    // A tip is placed only in a custom layout; in the default one it stays in the
    // top-left corner, so nothing reaches past the dialog's 500 px.
    if (!custom)
      p.tip = TPlace{0, 0, tipWidth, kRowHeight};
    else if (c.tiptop != 0)
      p.tip = TPlace{c.tipleft, c.tiptop, tipWidth, kRowHeight};
    else
      p.tip = TPlace{x, y + 4, tipWidth, kRowHeight};
    places.push_back(p);
    y += RowAdvance(c);
  }
  // In the default layout the height follows the rows: two 20 px rows end at y 68, which gives a
  // height of 168.
  if (custom) {
    *width = report.width + 20;
    *height = report.height + 20;
  } else {
    *width = kDialogWidth;
    *height = y + 100;
  }
  return places;
}

std::vector<TConditionPlaces> TConditionLayout::DesignerPlaces(const TReportDefine& report) {
  std::vector<TConditionPlaces> places;
  int y = kStart;
  for (const TReportDetail& c : report.conditions) {
    TConditionPlaces p;
    // A designer place counts as stored when its left is nonzero (for the tip, when its width is
    // nonzero); a stored label of width 0 gets 110.
    p.label = c.labelleft != 0 ? TPlace{c.labelleft, c.labeltop,
                                        c.lblwidth != 0 ? c.lblwidth : kLabelWidth, kRowHeight}
                               : TPlace{kStart, y, kLabelWidth, kRowHeight};
    p.control = c.ctrlleft != 0 ? TPlace{c.ctrlleft, c.ctrltop, ControlWidth(c), ControlHeight(c)}
                                : TPlace{kControlLeft, y, ControlWidth(c), ControlHeight(c)};
    p.tip = c.tipwidth != 0 ? TPlace{c.tipleft, c.tiptop, c.tipwidth, kRowHeight}
                            : TPlace{kControlLeft + ControlWidth(c) + 2, y, kTipWidth, kRowHeight};
    places.push_back(p);
    y += RowAdvance(c);
  }
  return places;
}

void TConditionLayout::PanelSize(const TReportDefine& report, int* width, int* height) {
  *width = std::clamp(report.width, kMinPanelWidth, kMaxPanelWidth);
  *height = std::clamp(report.height, kMinPanelHeight, kMaxPanelHeight);
}

// Heights are copied too; a label or control left at 0 counts as unplaced when it is read back.
void TConditionLayout::TakeOver(const TConditionPlaces& p, TReportDetail& c) {
  c.labelleft = p.label.left;
  c.labeltop = p.label.top;
  c.lblwidth = p.label.width;
  c.lblheight = p.label.height;
  c.ctrlleft = p.control.left;
  c.ctrltop = p.control.top;
  c.controlwidth = p.control.width;
  c.controlheight = p.control.height;
  c.tipleft = p.tip.left;
  c.tiptop = p.tip.top;
  c.tipwidth = p.tip.width;
  c.tipheight = p.tip.height;
}

}  // namespace scr
