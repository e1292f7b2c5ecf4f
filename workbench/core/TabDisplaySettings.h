#pragma once
// The display settings of one result tab, as the commands see them: the stored
// settings (a report's or a bookmark's, or none) and the working copy that the
// grid shows, both held by the tab.
#include <functional>
#include <memory>
#include <string>

#include "workbench/reports/ReportDefine.h"

namespace scr {

struct TTabDisplaySettings {
  std::shared_ptr<TReportDefine>& stored;  // null: the tab has none
  TReportDefine& working;
  // Writes the stored settings; false with the reason in error. Unset: the
  // stored settings' own file when they have one, else they live in memory only.
  std::function<bool(std::string* error)> saveStored;

  bool SaveStored(std::string* error);
};

// Copies the grid-wide attributes (fonts, colours, heights, frozen columns and
// the options) from one settings record to another.
void CopyGridAttributes(const TReportDefine& from, TReportDefine& to);

}  // namespace scr
