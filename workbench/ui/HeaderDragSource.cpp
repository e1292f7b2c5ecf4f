/*
 * Watches the header viewport's mouse events. A left press remembers the logical column under the
 * cursor. A move above the header's top edge turns that press into a QDrag whose mime data holds
 * the column number as decimal text. Column decodes that text for the drop target.
 */
#include "workbench/ui/HeaderDragSource.h"

#include <QCoreApplication>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>

THeaderDragSource::THeaderDragSource(QHeaderView* header) : QObject(header), header_(header) {
  header_->viewport()->installEventFilter(this);
}

int THeaderDragSource::Column(const QMimeData* mime) {
  // Returns -1 when there is no mime data, the format differs, or the text is not a number.
  if (!mime || !mime->hasFormat(kMimeType)) return -1;
  bool ok = false;
  const int column = mime->data(kMimeType).toInt(&ok);
  return ok ? column : -1;
}

bool THeaderDragSource::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    pressed_ = mouse->button() == Qt::LeftButton
                   ? header_->logicalIndexAt(mouse->position().toPoint())
                   : -1;
  } else if (event->type() == QEvent::MouseButtonRelease) {
    pressed_ = -1;
  } else if (event->type() == QEvent::MouseMove && pressed_ >= 0) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // A y of 0 or more is still on or below the header's top edge, so the header gets the move and
    // can reorder columns as usual.
    if (mouse->position().y() >= 0) return false;
    const int column = pressed_;
    // The press is cleared first, so one press starts at most one drag.
    pressed_ = -1;
    // End the header's own press first, quietly, so that it does not sort.
    QMouseEvent release(QEvent::MouseButtonRelease, mouse->position(), mouse->globalPosition(),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // The previous blocking state is restored afterwards, so only this synthetic release goes
    // unsignalled.
    const bool blocked = header_->blockSignals(true);
    QCoreApplication::sendEvent(watched, &release);
    header_->blockSignals(blocked);
    auto* mime = new QMimeData;
    mime->setData(kMimeType, QByteArray::number(column));
    auto* drag = new QDrag(header_);
    drag->setMimeData(mime);
    // exec runs the drag until it is dropped or cancelled. Returning true keeps this move from
    // reaching the header.
    drag->exec(Qt::CopyAction);
    return true;
  }
  return false;
}
