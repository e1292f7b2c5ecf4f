#pragma once
// The workbook writer of the workbench (libxlsxwriter in constant-memory mode,
// so memory stays flat however many rows go out). A table goes out as bold
// titles, one row per source row and a bold footer row: numbers as numbers,
// decimals of more than 15 significant digits as text (a number would lose
// digits), dates and times as dates with their format, booleans as booleans,
// everything else as text (leading zeros stay). Rows past the row limit
// continue on further sheets, each starting with the titles again.
//
// Reports lay out more than a table (title, condition line, summaries): they
// open a workbook, write their own rows with the cell helpers, and put the
// table below them with WriteTable.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "workbench/reports/ExportWriter.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace scr {

class TSheetWriter : public TExportWriter {
 public:
  // Data rows a sheet holds below its title row.
  static constexpr uint32_t kMaxDataRows = 1048575;

  explicit TSheetWriter(uint32_t rowLimit = kMaxDataRows);
  ~TSheetWriter() override;

  TExportResult Write(const TExportSource& source, const std::filesystem::path& target,
                      TExportControl& control) override;

  // The parts Write is made of.
  bool Open(const std::filesystem::path& file);
  // A new sheet named "Sheet<n>"; writing continues at its first row.
  lxw_worksheet* AddSheet();
  TExportResult WriteTable(const TExportSource& source, TExportControl& control);
  // Writes the workbook out; error says why it failed.
  bool Close(std::string* error);

  // One cell of the current sheet at the current row, by kind.
  void WriteCell(uint16_t column, TCellKind kind, std::string_view text, bool bold = false);
  void WriteText(uint16_t column, std::string_view text, bool bold = false);
  void NextRow() { ++row_; }

 private:
  void WriteTitles(const TExportSource& source);

  uint32_t rowLimit_;
  lxw_workbook* workbook_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  lxw_format* bold_ = nullptr;
  lxw_format* date_ = nullptr;
  lxw_format* dateTime_ = nullptr;
  lxw_format* time_ = nullptr;
  int sheets_ = 0;
  uint32_t row_ = 0;
  std::string writeError_;
};

}  // namespace scr
