#pragma once
// The export formats of a result grid, the save dialog's filter that picks one,
// the rule that gives a chosen file name its extension, and a writer per format.
#include <QString>
#include <memory>
#include <optional>

#include "workbench/reports/ExportWriter.h"

namespace scr {

enum class TExportFormat { Text, Csv, Html, Rtf, Xlsx };

// "txt", "csv", "htm", "rtf", "xlsx".
QString ExportExtension(TExportFormat format);
// The five entries of the save dialog, in Qt's filter form, in format order.
QString ExportFilter();
// The format of the entry chosen in that filter; nothing for another text.
std::optional<TExportFormat> FormatOfFilterEntry(const QString& entry);
// When the last N characters of name (N the extension's length), upper-cased,
// differ from the upper-cased extension, "." and the extension are appended:
// "report.CSV" stays, "a.txt.bak" becomes "a.txt.bak.txt".
QString WithExportExtension(const QString& name, const QString& extension);
std::unique_ptr<TExportWriter> MakeExportWriter(TExportFormat format);

}  // namespace scr
