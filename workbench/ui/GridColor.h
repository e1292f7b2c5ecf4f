#pragma once
// Colours as the display settings store them: a 32-bit value, blue-green-red
// bytes (0x00BBGGRR) when zero or more; a negative value is a system colour
// (0xFF000000 + index), shown with the palette role that plays that part.
#include <QColor>
#include <QPalette>
#include <cstdint>

namespace scr {

class TGridColor {
 public:
  static QColor ToColor(int32_t stored, const QPalette& palette = QPalette());
  static int32_t FromColor(const QColor& color);

  // System colours the dialogs start with.
  static constexpr int32_t kWindow = static_cast<int32_t>(0xFF000005);
  static constexpr int32_t kWindowText = static_cast<int32_t>(0xFF000008);
  static constexpr int32_t kButtonFace = static_cast<int32_t>(0xFF00000F);
};

}  // namespace scr
