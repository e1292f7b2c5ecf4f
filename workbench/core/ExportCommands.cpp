/*
 * Turns the two export commands into a request of format, file and source, giving nothing when the
 * window is not ready, the dialog is cancelled or there is no result.
 */
#include "workbench/core/ExportCommands.h"

#include <QFileInfo>

#include "workbench/core/DesktopFace.h"

namespace scr {

std::optional<TExportRequest> TExportCommands::ExcelCommon(bool ready, const SourceFn& allRows) {
  if (!ready) return std::nullopt;
  QString file = face_.PickSaveFile("纯数据", QString(), "xlsx (*.xlsx)");
  if (file.isEmpty()) return std::nullopt;
  // Only a name with no suffix at all gets ".xlsx"; "a.csv" keeps its name and is still written as
  // a workbook.
  if (QFileInfo(file).suffix().isEmpty()) file += ".xlsx";
  auto source = allRows();
  if (!source) return std::nullopt;
  return TExportRequest{TExportFormat::Xlsx, file, std::move(source)};
}

std::optional<TExportRequest> TExportCommands::SaveSelection(bool ready,
                                                             const SourceFn& selection) {
  if (!ready) return std::nullopt;
  QString chosen;
  const QString file = face_.PickSaveFile("选择区域另存为", "file1", ExportFilter(), &chosen);
  if (file.isEmpty()) return std::nullopt;
  // An entry the filter does not list falls back to text.
  const TExportFormat format = FormatOfFilterEntry(chosen).value_or(TExportFormat::Text);
  auto source = selection();
  if (!source) return std::nullopt;
  return TExportRequest{format, WithExportExtension(file, ExportExtension(format)),
                        std::move(source)};
}

}  // namespace scr
