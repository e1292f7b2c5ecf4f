/*
 * Implements the handle that wraps one widget of its parent in a frame with grips. Attach stores
 * the target and whether it may move, then Follow sizes the handle to the target's rectangle grown
 * by half a grip on every side. A mouse press picks a grip with GripAt, and each move passes the
 * offset from the press point to TRectTracker::Drag; the arrow keys go through TRectTracker::Nudge
 * instead. Both paths end in Apply, which clamps and places the rectangle, sets it on the target,
 * re-wraps the handle and emits TargetChanged.
 */
#include "workbench/ui/MoveResizeHandle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>

namespace scr {
namespace {
// This order is both the scan order of GripAt, where the first hit wins, and the order in which
// the grips are painted.
constexpr std::array kGrips = {TGrip::TopLeft,     TGrip::Top,    TGrip::TopRight,   TGrip::Right,
                               TGrip::BottomRight, TGrip::Bottom, TGrip::BottomLeft, TGrip::Left};
// With kGrip 6 this is 3, so each grip square sits centred on the target's edge.
constexpr int kHalf = TMoveResizeHandle::kGrip / 2;

// Body falls through the switch to the four-way move cursor.
Qt::CursorShape CursorOf(TGrip grip) {
  switch (grip) {
    case TGrip::Left:
    case TGrip::Right:
      return Qt::SizeHorCursor;
    case TGrip::Top:
    case TGrip::Bottom:
      return Qt::SizeVerCursor;
    case TGrip::TopLeft:
    case TGrip::BottomRight:
      return Qt::SizeFDiagCursor;
    case TGrip::TopRight:
    case TGrip::BottomLeft:
      return Qt::SizeBDiagCursor;
    case TGrip::Body:
      break;
  }
  return Qt::SizeAllCursor;
}
}  // namespace

TMoveResizeHandle::TMoveResizeHandle(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("moveResizeHandle"));
  // Strong focus lets the arrow keys reach keyPressEvent. Mouse tracking makes mouseMoveEvent fire
  // with no button held, which is how the cursor changes over the grips.
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  hide();
}

// The flag is stored even for nullptr. Showing, raising and focusing after Follow puts the handle
// above its siblings at the right place, ready for arrow keys.
void TMoveResizeHandle::Attach(QWidget* target, bool movable) {
  target_ = target;
  movable_ = movable;
  if (target == nullptr) {
    hide();
    return;
  }
  Follow();
  show();
  raise();
  setFocus();
  emit TargetChanged(target);
}

void TMoveResizeHandle::SetLimits(QSize minimum, QSize maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
}

void TMoveResizeHandle::Follow() {
  if (target_ == nullptr) return;
  // The target may sit in another widget of the same parent chain (the panel).
  const QPoint topLeft = target_->parentWidget()->mapTo(parentWidget(), target_->pos());
  // Example: a target at (10,20) of size 100x50 gives the handle (7,17) of size 106x56.
  setGeometry(QRect(topLeft, target_->size()).adjusted(-kHalf, -kHalf, kHalf, kHalf));
}

QRect TMoveResizeHandle::GripRect(TGrip grip) const {
  // Coordinates are local to the handle. Example for 106x56: r=100, b=50, cx=50, cy=25, so the Top
  // grip is the 6x6 square at (50,0).
  const int l = 0, t = 0, r = width() - kGrip, b = height() - kGrip;
  const int cx = (width() - kGrip) / 2, cy = (height() - kGrip) / 2;
  QPoint at;
  switch (grip) {
    case TGrip::TopLeft:
      at = {l, t};
      break;
    case TGrip::Top:
      at = {cx, t};
      break;
    case TGrip::TopRight:
      at = {r, t};
      break;
    case TGrip::Right:
      at = {r, cy};
      break;
    case TGrip::BottomRight:
      at = {r, b};
      break;
    case TGrip::Bottom:
      at = {cx, b};
      break;
    case TGrip::BottomLeft:
      at = {l, b};
      break;
    case TGrip::Left:
      at = {l, cy};
      break;
    case TGrip::Body:
      return rect();
  }
  return QRect(at, QSize(kGrip, kGrip));
}

bool TMoveResizeHandle::Allowed(TGrip grip) const {
  // Right, Bottom and BottomRight change the size without moving the top-left corner, so they are
  // the only grips a fixed target keeps.
  return movable_ || grip == TGrip::Right || grip == TGrip::Bottom || grip == TGrip::BottomRight;
}

TGrip TMoveResizeHandle::GripAt(QPoint point) const {
  for (TGrip grip : kGrips) {
    // The hit area is one pixel wider on each side (8x8). A point over a grip that is not allowed
    // counts as Body.
    if (Allowed(grip) && GripRect(grip).adjusted(-1, -1, 1, 1).contains(point)) return grip;
  }
  return TGrip::Body;
}

void TMoveResizeHandle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(Qt::darkBlue, 1, Qt::DashLine));
  // The dashed line is inset by kHalf so that it traces the target's border; the extra -1 is there
  // because a drawn rectangle with a pen covers one more pixel.
  painter.drawRect(rect().adjusted(kHalf, kHalf, -kHalf - 1, -kHalf - 1));
  painter.setPen(Qt::darkBlue);
  for (TGrip grip : kGrips) {
    // Allowed grips are filled, the others are left white.
    painter.setBrush(Allowed(grip) ? QColor(Qt::darkBlue) : QColor(Qt::white));
    painter.drawRect(GripRect(grip).adjusted(0, 0, -1, -1));
  }
}

void TMoveResizeHandle::mousePressEvent(QMouseEvent* event) {
  if (target_ == nullptr || event->button() != Qt::LeftButton) return;
  grip_ = GripAt(event->position().toPoint());
  // Pressing the body of a fixed target starts no drag.
  dragging_ = grip_ != TGrip::Body || movable_;
  // Global coordinates are used because Follow moves the handle itself while dragging; local
  // points would shift under the cursor.
  pressPoint_ = event->globalPosition().toPoint();
  pressRect_ = target_->geometry();
  setFocus();
}

void TMoveResizeHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    const TGrip grip = GripAt(event->position().toPoint());
    setCursor(grip == TGrip::Body && !movable_ ? Qt::ArrowCursor : CursorOf(grip));
    return;
  }
  // Each move recomputes from the rectangle at press time and the total offset, so steps never add
  // up.
  const bool snap = !(event->modifiers() & Qt::AltModifier);
  Apply(
      TRectTracker::Drag(pressRect_, grip_, event->globalPosition().toPoint() - pressPoint_, snap));
}

void TMoveResizeHandle::mouseReleaseEvent(QMouseEvent*) {
  dragging_ = false;
}

void TMoveResizeHandle::keyPressEvent(QKeyEvent* event) {
  if (target_ == nullptr) return;
  int dx = 0, dy = 0;
  switch (event->key()) {
    case Qt::Key_Left:
      dx = -1;
      break;
    case Qt::Key_Right:
      dx = 1;
      break;
    case Qt::Key_Up:
      dy = -1;
      break;
    case Qt::Key_Down:
      dy = 1;
      break;
    default:
      // Other keys go to QWidget, so they can travel on to the parent.
      QWidget::keyPressEvent(event);
      return;
  }
  const bool resize = event->modifiers() & Qt::ShiftModifier;
  // A fixed target ignores plain arrows and only takes Shift+arrow resizing.
  if (!resize && !movable_) return;
  const bool snap = !(event->modifiers() & Qt::AltModifier);
  Apply(TRectTracker::Nudge(target_->geometry(), dx, dy, resize, snap));
}

void TMoveResizeHandle::Apply(QRect rect) {
  // std::clamp needs the minimum no larger than the maximum, so SetLimits must keep that order.
  rect.setWidth(std::clamp(rect.width(), minimum_.width(), maximum_.width()));
  rect.setHeight(std::clamp(rect.height(), minimum_.height(), maximum_.height()));
  // A fixed target always goes back to its own top-left, whatever the tracker returned.
  if (!movable_) rect.moveTopLeft(target_->pos());
  rect.moveLeft(std::max(rect.x(), 0));
  rect.moveTop(std::max(rect.y(), 0));
  target_->setGeometry(rect);
  Follow();
  emit TargetChanged(target_);
}

}  // namespace scr
