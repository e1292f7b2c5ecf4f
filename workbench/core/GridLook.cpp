/*
 * Turns stored display settings into the look of one result grid: column settings are matched by
 * column name, grid-wide sizes, fonts and colours are added for the wider scopes, and stored
 * colours are decoded into RGB or palette roles. Zeros stand for the grid's defaults, and colours
 * are dropped when no grid attribute was ever set.
 */
#include "workbench/core/GridLook.h"

#include "workbench/reports/ReportDefine.h"

namespace {

QString Utf8(const std::string& text) {
  return QString::fromStdString(text);
}

TFontLook Font(const std::string& name, int size, int style, int colour, bool withColour) {
  TFontLook font;
  font.family = Utf8(name).trimmed();
  // Zero or negative sizes become 0, the grid's own size.
  font.points = size > 0 ? size : 0;
  // A style matching neither bold nor italic constant gives a plain font.
  font.bold = style == scr::kFontBold || style == scr::kFontBoldItalic;
  font.italic = style == scr::kFontItalic || style == scr::kFontBoldItalic;
  if (withColour) font.colour = TLookColour::FromStored(colour);
  return font;
}

// Whether any grid attribute was set at all: a fresh record holds zeros throughout,
// and its colours would draw black on black.
bool GridAttributesSet(const scr::TReportDefine& s) {
  return s.titleheight > 0 || s.gridheight > 0 || s.titlefontsize > 0 || s.gridfontsize > 0 ||
         !s.titlefontname.empty() || !s.gridfontname.empty() || s.fixcols > 0 || s.showrecno;
}

}  // namespace

TLookColour TLookColour::FromStored(int32_t value) {
  TLookColour colour;
  if (value >= 0) {
    // The low byte is red and the third byte blue: 0x00FF8000 gives red 0, green 128, blue 255.
    colour.red = static_cast<uint8_t>(value & 0xFF);
    colour.green = static_cast<uint8_t>((value >> 8) & 0xFF);
    colour.blue = static_cast<uint8_t>((value >> 16) & 0xFF);
    return colour;
  }
  // System colours: the low byte names the element.
  switch (value & 0xFF) {
    case 5:
      colour.role = Role::Window;
      break;
    case 8:
      colour.role = Role::WindowText;
      break;
    case 13:
      colour.role = Role::Highlight;
      break;
    case 14:
      colour.role = Role::HighlightedText;
      break;
    case 18:
      colour.role = Role::ButtonText;
      break;
    case 24:
      colour.role = Role::ToolTip;
      break;
    default:  // button face and the rest
      colour.role = Role::Button;
      break;
  }
  return colour;
}

TGridLook ResolveGridLook(const scr::TReportDefine& settings, const scr::ResultTable& table,
                          TLookScope scope) {
  TGridLook look;
  look.columns.resize(table.ColumnCount());
  for (size_t c = 0; c < table.ColumnCount(); ++c) {
    const scr::TReportFieldSet* field = settings.FindFieldSet(table.Column(c).name);
    // Columns without a field setting stay unset and keep the grid's own defaults.
    if (!field) continue;
    TColumnLook& column = look.columns[c];
    column.set = true;
    column.width = field->dispwidth > 0 ? field->dispwidth : 0;
    column.visible = field->visible;
    column.title = Utf8(field->caption);
    // A footer kind outside 0 to 4 is treated as 0.
    column.footerKind = field->sumtype >= 0 && field->sumtype <= 4 ? field->sumtype : 0;
    column.tip = Utf8(field->tiptext);
  }
  // For Columns the grid flag stays false and no grid settings are filled.
  if (scope == TLookScope::Columns) return look;
  look.grid = true;
  const bool colours = GridAttributesSet(settings);
  // Font colours need both set attributes and the Everything scope; background and footer colours
  // need only the former.
  const bool fontColours = colours && scope == TLookScope::Everything;
  look.frozenColumns = std::max(0, settings.fixcols);
  look.titleHeight = std::max(0, settings.titleheight);
  look.rowHeight = std::max(0, settings.gridheight);
  look.titleFont = Font(settings.titlefontname, settings.titlefontsize, settings.titlefontstyle,
                        settings.titlefontcolor, fontColours);
  look.dataFont = Font(settings.gridfontname, settings.gridfontsize, settings.gridfontstyle,
                       settings.gridfontcolor, fontColours);
  if (colours) {
    look.background = TLookColour::FromStored(settings.gridcolor);
    look.footer = TLookColour::FromStored(settings.footcolor);
  }
  look.showRecordNumbers = settings.showrecno;
  // Autofit applies only under Everything, like font colours.
  look.autofit = scope == TLookScope::Everything && settings.autofitwidth;
  return look;
}
