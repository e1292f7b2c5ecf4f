#pragma once
// The move-and-resize handle of the layout designer: a frame with eight grips laid
// over one widget of its parent. Dragging the frame moves the widget, a grip
// resizes it; the arrow keys nudge it and Shift+arrows resize it. Edges snap to
// the 5-pixel grid unless Alt is held.
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "workbench/core/RectTracker.h"

namespace scr {

class TMoveResizeHandle : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kGrip = 6;  // side of a grip square

  explicit TMoveResizeHandle(QWidget* parent);

  // Lays the handle over target, a child of this handle's parent; nullptr hides it.
  // A target that is not movable only grows or shrinks by its right and bottom edges.
  void Attach(QWidget* target, bool movable = true);
  QWidget* Target() const { return target_; }
  // Size limits of the target.
  void SetLimits(QSize minimum, QSize maximum);

 signals:
  void TargetChanged(QWidget* target);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TGrip GripAt(QPoint point) const;
  QRect GripRect(TGrip grip) const;
  bool Allowed(TGrip grip) const;
  void Apply(QRect rect);
  void Follow();

  QPointer<QWidget> target_;
  bool movable_ = true;
  QSize minimum_{TRectTracker::kMinimumSide, TRectTracker::kMinimumSide};
  QSize maximum_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  bool dragging_ = false;
  TGrip grip_ = TGrip::Body;
  QPoint pressPoint_;
  QRect pressRect_;
};

}  // namespace scr
