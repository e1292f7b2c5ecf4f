#pragma once
// How display settings shape a result grid, resolved against one result: which
// settings a command applies, zero sizes and empty names meaning the grid's
// defaults, and the stored colours (BGR values; negative ones are system colours).
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "client/ResultTable.h"

namespace scr {
class TReportDefine;
}

// What a command applies: 执行命令 the column settings, the packaged commands the
// grid settings too, the settings dialog everything (font colours, autofit).
enum class TLookScope { Columns, ColumnsAndGrid, Everything };

// A stored colour: BGR when zero or more; negative values are system colours, which
// the window maps to its palette's roles.
struct TLookColour {
  enum class Role {
    None,
    Window,
    WindowText,
    Highlight,
    HighlightedText,
    ButtonText,
    ToolTip,
    Button
  };
  Role role = Role::None;  // None: the RGB value below
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  static TLookColour FromStored(int32_t value);
  bool operator==(const TLookColour&) const = default;
};

struct TColumnLook {
  bool set = false;  // the column has a field setting
  int width = 0;
  bool visible = true;
  QString title;
  int footerKind = 0;
  QString tip;
};

struct TFontLook {
  QString family;  // empty: the grid's font
  int points = 0;  // 0: the grid's size
  bool bold = false;
  bool italic = false;
  std::optional<TLookColour> colour;
};

struct TGridLook {
  std::vector<TColumnLook> columns;  // one per result column
  bool grid = false;                 // the grid settings below apply
  int frozenColumns = 0;
  int titleHeight = 0;  // 0: default
  int rowHeight = 0;
  TFontLook titleFont;
  TFontLook dataFont;
  std::optional<TLookColour> background;
  std::optional<TLookColour> footer;
  bool showRecordNumbers = false;
  bool autofit = false;
};

TGridLook ResolveGridLook(const scr::TReportDefine& settings, const scr::ResultTable& table,
                          TLookScope scope);
