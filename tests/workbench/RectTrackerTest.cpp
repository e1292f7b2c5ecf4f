// Geometry of the move-and-resize handle.
#include <gtest/gtest.h>

#include "workbench/core/RectTracker.h"

namespace scr {
namespace {

// One drag: the grip held, how far the mouse moved, whether to snap, and the rectangle expected
// from start.
struct DragCase {
  const char* name;
  TGrip grip;
  QPoint delta;
  bool snap;
  QRect expected;
};

// Snapping is to multiples of 5: moving by (13, -7) puts the corner at 33, 23, which snaps to 35,
// 25. The right edge at 120 + 12 = 132 snaps to 130, giving width 110. An edge dragged past its
// opposite stops 5 short of it: left at 115 with width 5, top at 65 with height 5.
TEST(RectTrackerTest, Drag) {
  const QRect start(20, 30, 100, 40);
  const DragCase cases[] = {
      {"move snaps the corner", TGrip::Body, {13, -7}, true, QRect(35, 25, 100, 40)},
      {"move without snap", TGrip::Body, {13, -7}, false, QRect(33, 23, 100, 40)},
      {"right edge", TGrip::Right, {12, 99}, true, QRect(20, 30, 110, 40)},
      {"left edge keeps the right", TGrip::Left, {-9, 0}, true, QRect(10, 30, 110, 40)},
      {"top-left corner", TGrip::TopLeft, {4, 3}, false, QRect(24, 33, 96, 37)},
      {"bottom-right corner", TGrip::BottomRight, {-3, 8}, true, QRect(20, 30, 95, 50)},
      {"bottom edge", TGrip::Bottom, {50, 1}, false, QRect(20, 30, 100, 41)},
      {"left edge cannot pass the right", TGrip::Left, {500, 0}, false, QRect(115, 30, 5, 40)},
      {"top edge cannot pass the bottom", TGrip::Top, {0, 90}, false, QRect(20, 65, 100, 5)},
  };
  for (const DragCase& c : cases) {
    EXPECT_EQ(TRectTracker::Drag(start, c.grip, c.delta, c.snap), c.expected) << c.name;
  }
}

// With snap, a step is 5 and goes to the next grid line, so one step left from 22 lands on 20;
// without snap, a step is 1. With the fourth argument set, the size changes instead of the
// position, and a rectangle 5 wide does not shrink further.
TEST(RectTrackerTest, Nudge) {
  const QRect onGrid(20, 30, 100, 40), offGrid(22, 31, 100, 40);
  EXPECT_EQ(TRectTracker::Nudge(onGrid, 1, 0, false, true), QRect(25, 30, 100, 40));
  EXPECT_EQ(TRectTracker::Nudge(onGrid, -1, 0, false, true), QRect(15, 30, 100, 40));
  EXPECT_EQ(TRectTracker::Nudge(offGrid, -1, 0, false, true), QRect(20, 31, 100, 40));
  EXPECT_EQ(TRectTracker::Nudge(offGrid, 0, 1, false, false), QRect(22, 32, 100, 40));
  EXPECT_EQ(TRectTracker::Nudge(onGrid, 1, 0, true, true), QRect(20, 30, 105, 40));
  EXPECT_EQ(TRectTracker::Nudge(onGrid, 0, -1, true, false), QRect(20, 30, 100, 39));
  EXPECT_EQ(TRectTracker::Nudge(QRect(0, 0, 5, 5), -1, 0, true, true), QRect(0, 0, 5, 5));
}

}  // namespace
}  // namespace scr
