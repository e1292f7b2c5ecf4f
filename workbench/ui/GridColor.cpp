/*
 * Converts stored 32-bit colour values to QColor and back. A negative value names a system colour
 * by its low byte and is resolved against the palette, falling back to QPalette::Window for
 * unlisted indexes. Any other value packs red in bits 0–7, green in 8–15 and blue in 16–23.
 */
#include "workbench/ui/GridColor.h"

namespace scr {

namespace {

// System colour indexes and the palette roles that play their parts.
QPalette::ColorRole RoleOf(int index) {
  switch (index) {
    case 5:
      return QPalette::Base;  // window background
    case 8:
      return QPalette::Text;  // window text
    case 7:
      return QPalette::WindowText;  // menu text
    case 13:
      return QPalette::Highlight;
    case 14:
      return QPalette::HighlightedText;
    case 15:
      return QPalette::Button;  // button face
    case 16:
      return QPalette::Dark;  // button shadow
    case 18:
      return QPalette::ButtonText;
    case 20:
      return QPalette::Light;  // button highlight
    case 21:
      return QPalette::Shadow;
    case 22:
      return QPalette::Midlight;
    case 23:
      return QPalette::ToolTipText;
    case 24:
      return QPalette::ToolTipBase;
    default:
      return QPalette::Window;
  }
}

}  // namespace

QColor TGridColor::ToColor(int32_t stored, const QPalette& palette) {
  const auto value = static_cast<uint32_t>(stored);
  // For a negative value, bits 8 to 23 are ignored and the Active colour group is used, except for
  // the one grey-text value, which reads from the Disabled group.
  if (stored < 0) {
    if (value == 0xFF000011u)  // grey text
      return palette.color(QPalette::Disabled, QPalette::Text);
    return palette.color(QPalette::Active, RoleOf(static_cast<int>(value & 0xFF)));
  }
  // Example: 0x00336699 gives red 153, green 102 and blue 51. The top byte is never read.
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

int32_t TGridColor::FromColor(const QColor& color) {
  // Each channel is 0–255, so the result is at most 0x00FFFFFF and never negative. Alpha is
  // dropped, and ToColor reads the result back through its RGB branch.
  return static_cast<int32_t>(static_cast<uint32_t>(color.red()) |
                              (static_cast<uint32_t>(color.green()) << 8) |
                              (static_cast<uint32_t>(color.blue()) << 16));
}

}  // namespace scr
