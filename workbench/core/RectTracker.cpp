/*
 * Pure, stateless geometry for the move-and-resize handle. Drag moves the body's top-left corner
 * or the edges its grip names, snapping them to the grid and keeping each side at least
 * kMinimumSide long. Nudge steps one pixel at a time, or to the next grid line when snapping.
 */
#include "workbench/core/RectTracker.h"

#include <algorithm>
#include <cmath>

namespace scr {
namespace {

bool MovesLeft(TGrip g) {
  return g == TGrip::Left || g == TGrip::TopLeft || g == TGrip::BottomLeft;
}
bool MovesRight(TGrip g) {
  return g == TGrip::Right || g == TGrip::TopRight || g == TGrip::BottomRight;
}
bool MovesTop(TGrip g) {
  return g == TGrip::Top || g == TGrip::TopLeft || g == TGrip::TopRight;
}
bool MovesBottom(TGrip g) {
  return g == TGrip::Bottom || g == TGrip::BottomLeft || g == TGrip::BottomRight;
}

}  // namespace

int TRectTracker::SnapValue(int value, bool snap) {
  if (!snap) return value;
  // Rounds to the nearest multiple of kSnap: 12 becomes 10 and 13 becomes 15.
  return static_cast<int>(std::lround(static_cast<double>(value) / kSnap)) * kSnap;
}

int TRectTracker::StepTo(int value, int direction, bool snap) {
  if (!snap || direction == 0) return value + direction;
  // The next grid line in that direction, never the line the value is on.
  const int floor = (value >= 0 ? value / kSnap : (value - kSnap + 1) / kSnap) * kSnap;
  if (direction > 0) return floor + kSnap;
  // Going down from 10 gives 5, and going down from 7 also gives 5. Going up from either 10 or 7
  // gives 15.
  return floor == value ? value - kSnap : floor;
}

QRect TRectTracker::Drag(const QRect& start, TGrip grip, QPoint delta, bool snap) {
  // A body drag snaps only the top-left corner and keeps the size unchanged.
  if (grip == TGrip::Body) {
    return QRect(
        QPoint(SnapValue(start.x() + delta.x(), snap), SnapValue(start.y() + delta.y(), snap)),
        start.size());
  }
  // Edges as coordinates: left/top inclusive, right/bottom exclusive.
  int left = start.x(), top = start.y();
  int right = start.x() + start.width(), bottom = start.y() + start.height();
  // The clamp keeps the moved edge at least kMinimumSide from the opposite edge. A clamped edge
  // may therefore land off the grid.
  if (MovesLeft(grip)) left = std::min(SnapValue(left + delta.x(), snap), right - kMinimumSide);
  if (MovesRight(grip)) right = std::max(SnapValue(right + delta.x(), snap), left + kMinimumSide);
  if (MovesTop(grip)) top = std::min(SnapValue(top + delta.y(), snap), bottom - kMinimumSide);
  if (MovesBottom(grip)) bottom = std::max(SnapValue(bottom + delta.y(), snap), top + kMinimumSide);
  return QRect(left, top, right - left, bottom - top);
}

QRect TRectTracker::Nudge(const QRect& rect, int dx, int dy, bool resize, bool snap) {
  if (!resize) {
    return QRect(QPoint(StepTo(rect.x(), dx, snap), StepTo(rect.y(), dy, snap)), rect.size());
  }
  // Resizing moves only the right and bottom edges. The left and top stay put, and each side stays
  // at least kMinimumSide.
  const int right = std::max(StepTo(rect.x() + rect.width(), dx, snap), rect.x() + kMinimumSide);
  const int bottom = std::max(StepTo(rect.y() + rect.height(), dy, snap), rect.y() + kMinimumSide);
  return QRect(rect.x(), rect.y(), right - rect.x(), bottom - rect.y());
}

}  // namespace scr
