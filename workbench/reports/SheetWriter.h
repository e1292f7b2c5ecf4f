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
#include <vector>

#include "workbench/reports/ExportWriter.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace scr {

// How a cell looks besides its number format.
struct TCellStyle {
  double fontSize = 0;  // 0: the workbook's default
  bool bold = false;
  bool topBorder = false;     // thin
  bool bottomBorder = false;  // thin
  bool centred = false;
  bool operator==(const TCellStyle&) const = default;
};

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
  // A new sheet of that name (valid and not used yet in the workbook).
  lxw_worksheet* AddSheet(const std::string& name);
  TExportResult WriteTable(const TExportSource& source, TExportControl& control);
  // Writes the workbook out; error says why it failed.
  bool Close(std::string* error);

  // One cell of the current sheet at the current row, by kind.
  void WriteCell(uint16_t column, TCellKind kind, std::string_view text, bool bold = false);
  void WriteText(uint16_t column, std::string_view text, bool bold = false);
  void WriteCell(uint16_t column, TCellKind kind, std::string_view text, const TCellStyle& style);
  void WriteText(uint16_t column, std::string_view text, const TCellStyle& style);
  void WriteNumber(uint16_t column, double value, const TCellStyle& style);
  void WriteBlank(uint16_t column, const TCellStyle& style);
  // Columns first to last of the current row as one cell holding text.
  void MergeRow(uint16_t first, uint16_t last, std::string_view text, const TCellStyle& style);
  void SetColumnWidth(uint16_t column, double width);
  // A PNG (at 96 dots per inch) with its top left corner xOffset pixels right of
  // the current row's cell in column, shown at scale of its size.
  void InsertPicture(uint16_t column, int xOffset, const std::string& png, double scale);
  uint32_t Row() const { return row_; }
  void NextRow() { ++row_; }

 private:
  enum class NumberFormat { None, Date, DateTime, Time };
  struct CachedFormat {
    TCellStyle style;
    NumberFormat number;
    lxw_format* format;
  };

  void WriteTitles(const TExportSource& source);
  lxw_format* Format(const TCellStyle& style, NumberFormat number = NumberFormat::None);
  void Check(int result);

  uint32_t rowLimit_;
  lxw_workbook* workbook_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  std::vector<CachedFormat> formats_;
  int sheets_ = 0;
  uint32_t row_ = 0;
  std::string writeError_;
};

}  // namespace scr
