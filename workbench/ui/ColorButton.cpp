/*
 * Keeps a stored colour value and shows it as a 28 by 12 swatch icon. A click opens the colour
 * dialog, seeded with the current colour, and stores the choice after converting it back through
 * TGridColor.
 */
#include "workbench/ui/ColorButton.h"

#include <QColorDialog>
#include <QPixmap>

#include "workbench/ui/GridColor.h"

namespace scr {

TColorButton::TColorButton(int32_t stored, QWidget* parent) : QPushButton(parent), value_(stored) {
  setMinimumWidth(48);
  SetValue(stored);
  connect(this, &QPushButton::clicked, this, &TColorButton::Pick);
}

void TColorButton::SetValue(int32_t stored) {
  value_ = stored;
  QPixmap swatch(28, 12);
  swatch.fill(TGridColor::ToColor(stored, palette()));
  setIcon(QIcon(swatch));
  setIconSize(swatch.size());
}

void TColorButton::Pick() {
  const QColor chosen = QColorDialog::getColor(TGridColor::ToColor(value_, palette()), this);
  // Cancelling the colour dialog yields an invalid colour, which leaves the stored value
  // unchanged.
  if (chosen.isValid()) SetValue(TGridColor::FromColor(chosen));
}

}  // namespace scr
