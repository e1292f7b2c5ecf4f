#include "workbench/ui/StoredColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace scr {
namespace {

// System colour indexes of the stored values, mapped to palette roles.
QPalette::ColorRole RoleOf(int index) {
  switch (index) {
    case 5:
      return QPalette::Base;  // window background
    case 6:
      return QPalette::Mid;  // window frame
    case 7:
      return QPalette::Text;  // window text
    case 8:
      return QPalette::Text;  // menu text
    case 9:
      return QPalette::HighlightedText;  // caption text
    case 13:
      return QPalette::Highlight;  // highlight
    case 14:
      return QPalette::HighlightedText;  // highlight text
    case 15:
      return QPalette::Button;  // button face
    case 16:
      return QPalette::Dark;  // button shadow
    case 18:
      return QPalette::ButtonText;  // button text
    case 20:
      return QPalette::Light;  // button highlight
    case 23:
      return QPalette::ToolTipText;  // info text
    case 24:
      return QPalette::ToolTipBase;  // info background
    default:
      return QPalette::Window;
  }
}

}  // namespace

QColor TStoredColor::ToColor(int32_t stored) {
  if (stored < 0) {
    const int index = static_cast<int>(static_cast<uint32_t>(stored) & 0xFFu);
    return QGuiApplication::palette().color(RoleOf(index));
  }
  const auto value = static_cast<uint32_t>(stored);
  return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                static_cast<int>((value >> 16) & 0xFFu));
}

int32_t TStoredColor::FromColor(const QColor& color) {
  return static_cast<int32_t>(static_cast<uint32_t>(color.red()) |
                              (static_cast<uint32_t>(color.green()) << 8) |
                              (static_cast<uint32_t>(color.blue()) << 16));
}

}  // namespace scr
