/*
 * Maps each export format to its extension, its save-dialog filter entry and its writer; the
 * filter lists its entries in the enum's order, which is what lets a chosen entry's position be
 * read back as the format.
 */
#include "workbench/core/ExportFormat.h"

#include <QStringList>

#include "workbench/core/CsvExportWriter.h"
#include "workbench/core/HtmlExportWriter.h"
#include "workbench/core/RtfExportWriter.h"
#include "workbench/core/TextExportWriter.h"
#include "workbench/reports/SheetWriter.h"

namespace scr {

namespace {

const QStringList& FilterEntries() {
  // Keep these in TExportFormat order: FormatOfFilterEntry casts the index straight to the enum,
  // so index 4 is Xlsx.
  static const QStringList entries = {
      "Text files (*.txt *.TXT)", "Comma separated values (*.csv *.CSV)", "HTML file (*.htm *.HTM)",
      "Rich Text Format (*.rtf *.RTF)", "Microsoft Excel Workbook (*.xlsx *.XLSX)"};
  return entries;
}

}  // namespace

QString ExportExtension(TExportFormat format) {
  switch (format) {
    case TExportFormat::Text:
      return "txt";
    case TExportFormat::Csv:
      return "csv";
    case TExportFormat::Html:
      return "htm";
    case TExportFormat::Rtf:
      return "rtf";
    case TExportFormat::Xlsx:
      return "xlsx";
  }
  // Reached only for a value outside the enum; the caller then gets an empty extension.
  return {};
}

QString ExportFilter() {
  // ";;" is Qt's separator between filter entries.
  return FilterEntries().join(";;");
}

std::optional<TExportFormat> FormatOfFilterEntry(const QString& entry) {
  // indexOf needs the exact entry text, so any other wording or case gives nothing.
  const qsizetype index = FilterEntries().indexOf(entry);
  if (index < 0) return std::nullopt;
  return static_cast<TExportFormat>(index);
}

QString WithExportExtension(const QString& name, const QString& extension) {
  if (name.right(extension.size()).toUpper() == extension.toUpper()) return name;
  return name + "." + extension;
}

std::unique_ptr<TExportWriter> MakeExportWriter(TExportFormat format) {
  switch (format) {
    case TExportFormat::Text:
      return std::make_unique<TTextExportWriter>();
    case TExportFormat::Csv:
      return std::make_unique<TCsvExportWriter>();
    case TExportFormat::Html:
      return std::make_unique<THtmlExportWriter>();
    case TExportFormat::Rtf:
      return std::make_unique<TRtfExportWriter>();
    case TExportFormat::Xlsx:
      return std::make_unique<TSheetWriter>();
  }
  // Null for a value outside the enum.
  return nullptr;
}

}  // namespace scr
