#pragma once
// Geometry of the move-and-resize handle: where a rectangle goes when it is
// dragged by its body or by one of its eight grips, or nudged with the arrow keys.
// With snapping on, the edges that move land on the 5-pixel grid.
#include <QPoint>
#include <QRect>

namespace scr {

enum class TGrip { Body, Left, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft };

class TRectTracker {
 public:
  static constexpr int kSnap = 5;
  static constexpr int kMinimumSide = 5;

  // The rectangle `start` dragged by `grip` over `delta` pixels.
  static QRect Drag(const QRect& start, TGrip grip, QPoint delta, bool snap);
  // One arrow key step: moves (or, with resize, grows the right or bottom edge)
  // by one pixel, or to the next grid line when snapping.
  static QRect Nudge(const QRect& rect, int dx, int dy, bool resize, bool snap);

 private:
  static int SnapValue(int value, bool snap);
  static int StepTo(int value, int direction, bool snap);
};

}  // namespace scr
