#pragma once
// The three display-setting commands of a result tab:
//   表格属性...        edits the working copy in the field display dialog; the
//                      caller then applies everything, or after a cancel only the
//                      options from the extended ones downward
//   保存当前表格属性   copies the working copy into the stored settings and writes them
//   删除当前表格属性   removes every field setting of the stored settings and writes them
// Field settings of the columns the grid shows take the columns' current widths
// first, so what the user sees is what is kept; and 表格属性... opens on the grid
// as it is, so 确定 without an edit changes nothing.
#include <functional>
#include <string>
#include <vector>

#include "workbench/core/TabDisplaySettings.h"

class TDesktopFace;

namespace scr {

// One column of a result grid as it is shown now.
struct TShownColumn {
  std::string name;
  int width = 0;
  bool visible = true;
  std::string title;  // empty: the name
  int footerKind = 0;
  std::string tip;
};

// A result grid as it is shown now: every column in the table's order, and the
// grid's own options.
struct TShownGrid {
  std::vector<TShownColumn> columns;
  bool recordNumbers = false;
  int frozenColumns = 0;
};

enum class TApplyScope { Nothing, Everything, ExtendedDownward };

class TDisplaySettingsHandler {
 public:
  // Opens the dialog filled from openOn; on 确定 takes it over into takeInto and
  // returns true.
  using EditFn = std::function<bool(const TReportDefine& openOn, TReportDefine& takeInto)>;

  explicit TDisplaySettingsHandler(TDesktopFace& face) : face_(face) {}

  TApplyScope EditProperties(TTabDisplaySettings& tab, bool hasResult, const TShownGrid& grid,
                             const EditFn& edit);
  // True when the stored settings were written. shown: the grid's columns (hidden
  // ones keep their stored widths).
  bool SaveCurrent(TTabDisplaySettings& tab, const std::vector<TShownColumn>& shown);
  bool DeleteStored(TTabDisplaySettings& tab);

 private:
  bool Write(TTabDisplaySettings& tab);

  TDesktopFace& face_;
};

}  // namespace scr
