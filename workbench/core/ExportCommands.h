#pragma once
// The export commands of a query window, up to the file and format chosen:
//   纯数据          every row of the grid to a workbook; the save dialog's default
//                   suffix is .xlsx
//   选择区域另存为  the selected area; the dialog starts with the name "file1" and
//                   its five-entry filter picks the format, whose extension the
//                   name gets by the extension rule
// Each needs a window ready for it (an active query window with an instance
// chosen) and a result; otherwise, or when the dialog is cancelled, nothing
// happens.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "workbench/core/ExportFormat.h"
#include "workbench/reports/ExportSource.h"

class TDesktopFace;

namespace scr {

struct TExportRequest {
  TExportFormat format = TExportFormat::Xlsx;
  QString file;
  std::shared_ptr<const TExportSource> source;
};

class TExportCommands {
 public:
  // Makes the source; null when the window shows no result.
  using SourceFn = std::function<std::shared_ptr<const TExportSource>()>;

  explicit TExportCommands(TDesktopFace& face) : face_(face) {}

  std::optional<TExportRequest> ExcelCommon(bool ready, const SourceFn& allRows);
  std::optional<TExportRequest> SaveSelection(bool ready, const SourceFn& selection);

 private:
  TDesktopFace& face_;
};

}  // namespace scr
