/*
 * Draws a strip of per-column texts that follows a QHeaderView. SetHeader connects the header's
 * resize, move, geometry and count signals to a repaint. paintEvent then places each text under
 * its column, using the header's viewport positions shifted by the offset.
 */
#include "workbench/ui/FooterBar.h"

#include <QPainter>

TFooterBar::TFooterBar(QHeaderView* header, QWidget* parent) : QWidget(parent) {
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  // The height fits one line of the bold font plus 8 pixels. It is set after setFont so the
  // metrics are those of the bold font.
  setFixedHeight(fontMetrics().height() + 8);
  colour_ = palette().color(QPalette::Button);
  SetHeader(header);
}

void TFooterBar::SetHeader(QHeaderView* header) {
  // Stops the previous header from repainting this bar; header_ starts null, so the first call
  // skips this step.
  if (header_) disconnect(header_, nullptr, this, nullptr);
  header_ = header;
  const auto repaint = [this] { update(); };
  connect(header_, &QHeaderView::sectionResized, this, repaint);
  connect(header_, &QHeaderView::sectionMoved, this, repaint);
  connect(header_, &QHeaderView::geometriesChanged, this, repaint);
  connect(header_, &QHeaderView::sectionCountChanged, this, repaint);
  update();
}

void TFooterBar::SetTexts(QStringList texts) {
  texts_ = std::move(texts);
  update();
}

void TFooterBar::SetOffset(int pixels) {
  offset_ = pixels;
  update();
}

void TFooterBar::SetColour(const QColor& colour) {
  colour_ = colour;
  update();
}

void TFooterBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), colour_);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(0, 0, width(), 0);
  painter.setPen(palette().color(QPalette::ButtonText));
  // Walks logical indices up to whichever is shorter, the texts or the header's section count.
  for (int logical = 0; logical < texts_.size() && logical < header_->count(); ++logical) {
    if (header_->isSectionHidden(logical) || texts_[logical].isEmpty()) continue;
    // sectionViewportPosition already reflects moving and scrolling. For example, with an offset
    // of 20 and a section at 100 that is 80 wide, the text cell runs from x 123 and is 74 wide.
    const int x = offset_ + header_->sectionViewportPosition(logical);
    const QRect cell(x + 3, 0, header_->sectionSize(logical) - 6, height());
    if (cell.right() < offset_ || cell.left() > width()) continue;
    painter.save();
    // The clip keeps text scrolled to the left from drawing over the row indicator strip.
    painter.setClipRect(QRect(offset_, 0, width() - offset_, height()));
    painter.drawText(
        cell, Qt::AlignRight | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(texts_[logical], Qt::ElideRight, cell.width()));
    painter.restore();
  }
}
