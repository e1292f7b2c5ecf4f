/*
 * Saves a tab's stored display settings, either through the tab's own hook or to the settings' own
 * file, and copies the grid-wide attributes from one settings record to another.
 */
#include "workbench/core/TabDisplaySettings.h"

namespace scr {

// The order of checks matters: with no stored settings it returns false and leaves error
// untouched; a set hook always wins; an empty file name means the settings live only in memory,
// which counts as saved.
bool TTabDisplaySettings::SaveStored(std::string* error) {
  if (!stored) return false;
  if (saveStored) return saveStored(error);
  if (stored->FileName().empty()) return true;
  return stored->Save(error);
}

// Only these grid-wide fields are copied; every other field of to keeps its value.
void CopyGridAttributes(const TReportDefine& from, TReportDefine& to) {
  to.fixcols = from.fixcols;
  to.titleheight = from.titleheight;
  to.titlefontname = from.titlefontname;
  to.titlefontsize = from.titlefontsize;
  to.titlefontcolor = from.titlefontcolor;
  to.titlefontstyle = from.titlefontstyle;
  to.autosort = from.autosort;
  to.showrecno = from.showrecno;
  to.autofitwidth = from.autofitwidth;
  to.gridheight = from.gridheight;
  to.gridcolor = from.gridcolor;
  to.gridfontname = from.gridfontname;
  to.gridfontsize = from.gridfontsize;
  to.gridfontcolor = from.gridfontcolor;
  to.gridfontstyle = from.gridfontstyle;
  to.footcolor = from.footcolor;
}

}  // namespace scr
