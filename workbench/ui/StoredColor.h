#pragma once
// Colours as report files store them: 0x00BBGGRR for a colour of its own, a
// negative value (0xFF000000 plus an index) for one of the desktop's system
// colours, shown here through the application palette.
#include <QColor>
#include <cstdint>

namespace scr {

class TStoredColor {
 public:
  static constexpr int32_t kButtonFace = -16777201;  // the default panel colour

  static QColor ToColor(int32_t stored);
  // A colour of its own, as stored (system colours are not chosen in our pickers).
  static int32_t FromColor(const QColor& color);
};

}  // namespace scr
