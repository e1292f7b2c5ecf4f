/*
 * Wraps libxlsxwriter to write typed cells row by row into an xlsx file. Open creates the workbook
 * in constant-memory mode, and AddSheet starts a sheet at row 0. The Write* calls fill cells of
 * the current row, and NextRow moves on to the next one. Errors from cell writes are kept by Check
 * and surface only at Close, and formats are created once per style and number format, then
 * reused. Write and WriteTable export a whole table, splitting it over sheets at the row limit.
 */
#include "workbench/reports/SheetWriter.h"

#include <xlsxwriter.h>

#include <charconv>

#include "common/DecimalText.h"
#include "common/StringUtil.h"
#include "workbench/reports/PendingFile.h"

namespace scr {

namespace {

// A cell holds at most this many characters.
constexpr size_t kMaxCellChars = 32767;
constexpr size_t kMaxNumberDigits = 15;

// The whole text must be a number: std::from_chars takes no leading blanks or "+", and any
// character left over, as in "12abc", gives nothing.
std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Example: "00123.4500" has 7 digits after the leading zeros, less the 2 trailing zeros of the
// fraction, so 5; "1200" has no point and keeps all 4.
size_t SignificantDigits(std::string_view decimal) {
  size_t digits = 0;
  bool leading = true;
  for (const char c : decimal) {
    if (c < '0' || c > '9') continue;
    if (leading && c == '0') continue;
    leading = false;
    ++digits;
  }
  // Trailing zeros of a fraction carry no digits of the value.
  if (decimal.find('.') != std::string_view::npos)
    for (size_t i = decimal.size(); i > 0 && decimal[i - 1] == '0' && digits > 0; --i) --digits;
  return digits;
}

// The field must lie inside text and parse fully, so a two-character field "0a" fails.
bool ReadInt(std::string_view text, size_t at, size_t length, int& out) {
  if (at + length > text.size()) return false;
  auto [stop, ec] = std::from_chars(text.data() + at, text.data() + at + length, out);
  return ec == std::errc() && stop == text.data() + at + length;
}

// "YYYY-MM-DD", "HH:MM:SS" or "YYYY-MM-DD HH:MM:SS" (a 'T' also separates).
std::optional<lxw_datetime> ParseDateTime(std::string_view text, TCellKind kind) {
  lxw_datetime value{};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  size_t at = 0;
  // A Time text starts with the time at position 0; the other kinds read the date from positions 0
  // to 9 and the time from position 11.
  if (kind != TCellKind::Time) {
    if (!ReadInt(text, 0, 4, year) || text.size() < 10 || text[4] != '-' ||
        !ReadInt(text, 5, 2, month) || text[7] != '-' || !ReadInt(text, 8, 2, day))
      return std::nullopt;
    at = 11;
    if (text.size() == 10) {
      value.year = year, value.month = month, value.day = day;
      // Date-only text is accepted for Date and DateTime columns, and its time fields stay 0.
      return kind == TCellKind::DateTime || kind == TCellKind::Date ? std::optional(value)
                                                                    : std::nullopt;
    }
    if (text[10] != ' ' && text[10] != 'T') return std::nullopt;
  }
  if (!ReadInt(text, at, 2, hour) || text.size() < at + 8 || text[at + 2] != ':' ||
      !ReadInt(text, at + 3, 2, minute) || text[at + 5] != ':' || !ReadInt(text, at + 6, 2, second))
    return std::nullopt;
  value.year = year, value.month = month, value.day = day;
  value.hour = hour, value.min = minute, value.sec = second;
  return value;
}

// The longest prefix of at most kMaxCellChars characters that ends on a character.
std::string_view CellText(std::string_view text) {
  // Counts lead bytes and cuts just before the lead byte of character 32768, so a multi-byte
  // character is never split.
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == kMaxCellChars) return text.substr(0, i);
  }
  return text;
}

}  // namespace

// A limit of 0 is taken as 1, so each sheet holds at least one data row.
TSheetWriter::TSheetWriter(uint32_t rowLimit) : rowLimit_(rowLimit == 0 ? 1 : rowLimit) {}

TSheetWriter::~TSheetWriter() {
  if (workbook_) {
    // Never written: close to free it, into the temporary file that is removed.
    std::string ignored;
    Close(&ignored);
  }
}

bool TSheetWriter::Open(const std::filesystem::path& file) {
  lxw_workbook_options options{};
  // In constant-memory mode the library writes each row out once a later row is started, so cells
  // must be written in row order; every writer here only moves forward.
  options.constant_memory = LXW_TRUE;
  workbook_ = workbook_new_opt(file.c_str(), &options);
  if (!workbook_) return false;
  formats_.clear();
  sheets_ = 0;
  return true;
}

lxw_format* TSheetWriter::Format(const TCellStyle& style, NumberFormat number) {
  // The default style with no number format uses the library's default format (nullptr) instead of
  // a new one.
  if (style == TCellStyle() && number == NumberFormat::None) return nullptr;
  // A linear search over the formats made so far, so each distinct combination is added to the
  // workbook once.
  for (const CachedFormat& cached : formats_)
    if (cached.style == style && cached.number == number) return cached.format;
  lxw_format* format = workbook_add_format(workbook_);
  if (style.fontSize > 0) format_set_font_size(format, style.fontSize);
  if (style.bold) format_set_bold(format);
  if (style.topBorder) format_set_top(format, LXW_BORDER_THIN);
  if (style.bottomBorder) format_set_bottom(format, LXW_BORDER_THIN);
  if (style.centred) format_set_align(format, LXW_ALIGN_CENTER);
  switch (number) {
    case NumberFormat::Date:
      format_set_num_format(format, "yyyy-mm-dd");
      break;
    case NumberFormat::DateTime:
      format_set_num_format(format, "yyyy-mm-dd hh:mm:ss");
      break;
    case NumberFormat::Time:
      format_set_num_format(format, "hh:mm:ss");
      break;
    case NumberFormat::None:
      break;
  }
  formats_.push_back({style, number, format});
  return format;
}

void TSheetWriter::Check(int result) {
  // Only the first error is kept, and Close reports it when the close itself succeeds.
  if (result != LXW_NO_ERROR && writeError_.empty())
    writeError_ = lxw_strerror(static_cast<lxw_error>(result));
}

lxw_worksheet* TSheetWriter::AddSheet() {
  // Default names count all sheets added so far, so the third sheet is named "Sheet3".
  return AddSheet("Sheet" + std::to_string(sheets_ + 1));
}

lxw_worksheet* TSheetWriter::AddSheet(const std::string& name) {
  ++sheets_;
  sheet_ = workbook_add_worksheet(workbook_, name.c_str());
  row_ = 0;
  return sheet_;
}

bool TSheetWriter::Close(std::string* error) {
  if (!workbook_) return false;
  const lxw_error result = workbook_close(workbook_);
  // The pointers are cleared whatever the outcome, so the destructor never closes the same
  // workbook twice.
  workbook_ = nullptr;
  sheet_ = nullptr;
  // A close error is reported in preference to an error from an earlier cell write.
  if (result != LXW_NO_ERROR) {
    if (error) *error = lxw_strerror(result);
    return false;
  }
  if (!writeError_.empty()) {
    if (error) *error = writeError_;
    return false;
  }
  return true;
}

void TSheetWriter::WriteText(uint16_t column, std::string_view text, bool bold) {
  WriteText(column, text, TCellStyle{.bold = bold});
}

void TSheetWriter::WriteText(uint16_t column, std::string_view text, const TCellStyle& style) {
  // A line break in a cell is LF alone, as the spreadsheet programs keep it.
  std::string cell(CellText(text));
  // Example: "a\r\nb\rc" becomes "a\nb\nc"; CR LF is replaced first so that it yields one LF, not
  // two.
  if (cell.find('\r') != std::string::npos)
    cell = ReplaceAll(ReplaceAll(cell, "\r\n", "\n"), "\r", "\n");
  Check(worksheet_write_string(sheet_, row_, column, cell.c_str(), Format(style)));
}

void TSheetWriter::WriteNumber(uint16_t column, double value, const TCellStyle& style) {
  Check(worksheet_write_number(sheet_, row_, column, value, Format(style)));
}

void TSheetWriter::WriteBlank(uint16_t column, const TCellStyle& style) {
  Check(worksheet_write_blank(sheet_, row_, column, Format(style)));
}

void TSheetWriter::MergeRow(uint16_t first, uint16_t last, std::string_view text,
                            const TCellStyle& style) {
  const std::string cell(CellText(text));
  Check(worksheet_merge_range(sheet_, row_, first, row_, last, cell.c_str(), Format(style)));
}

void TSheetWriter::SetColumnWidth(uint16_t column, double width) {
  Check(worksheet_set_column(sheet_, column, column, width, nullptr));
}

void TSheetWriter::InsertPicture(uint16_t column, int xOffset, const std::string& png,
                                 double scale) {
  lxw_image_options options{};
  options.x_offset = xOffset;
  options.x_scale = scale;
  options.y_scale = scale;
  Check(worksheet_insert_image_buffer_opt(sheet_, row_, column,
                                          reinterpret_cast<const unsigned char*>(png.data()),
                                          png.size(), &options));
}

void TSheetWriter::WriteCell(uint16_t column, TCellKind kind, std::string_view text, bool bold) {
  WriteCell(column, kind, text, TCellStyle{.bold = bold});
}

void TSheetWriter::WriteCell(uint16_t column, TCellKind kind, std::string_view text,
                             const TCellStyle& style) {
  lxw_format* format = Format(style);
  switch (kind) {
    case TCellKind::Decimal:
      // Decimal text with more than 15 significant digits, or text that is not decimal, is written
      // as text because a double cannot hold more digits exactly; the rest is parsed as a Number.
      if (!IsDecimalText(text) || SignificantDigits(text) > kMaxNumberDigits) break;
      [[fallthrough]];
    case TCellKind::Number:
      if (auto number = ParseNumber(text)) {
        worksheet_write_number(sheet_, row_, column, *number, format);
        return;
      }
      break;
    case TCellKind::Date:
    case TCellKind::Time:
    case TCellKind::DateTime:
      if (auto when = ParseDateTime(text, kind)) {
        // A DateTime column whose text is 10 characters long is shown as a date only, while Date
        // and Time columns always keep their own formats.
        const NumberFormat shown = kind == TCellKind::Date   ? NumberFormat::Date
                                   : kind == TCellKind::Time ? NumberFormat::Time
                                   : text.size() == 10       ? NumberFormat::Date
                                                             : NumberFormat::DateTime;
        Check(worksheet_write_datetime(sheet_, row_, column, &*when, Format(style, shown)));
        return;
      }
      break;
    case TCellKind::Boolean:
      // Only the exact texts "True" and "False" become booleans; "true" or "1" is written as text.
      if (text == "True" || text == "False") {
        worksheet_write_boolean(sheet_, row_, column, text == "True", format);
        return;
      }
      break;
    case TCellKind::Text:
      break;
  }
  // Any value that did not fit its kind ends up here and keeps its original text.
  WriteText(column, text, style);
}

void TSheetWriter::WriteTitles(const TExportSource& source) {
  for (size_t c = 0; c < source.ColumnCount(); ++c)
    WriteText(static_cast<uint16_t>(c), source.Title(c), true);
  NextRow();
}

TExportResult TSheetWriter::WriteTable(const TExportSource& source, TExportControl& control) {
  // Columns past the library's limit cannot be addressed, so such a table fails before any cell is
  // written.
  if (source.ColumnCount() > LXW_COL_MAX)
    return TExportResult::Failed("more than " + std::to_string(LXW_COL_MAX) + " columns");
  // A sheet already added by the caller, as Write does, is reused.
  if (!sheet_) AddSheet();
  WriteTitles(source);
  uint32_t onSheet = 0;
  const size_t columns = source.ColumnCount();
  for (size_t r = 0; r < source.RowCount(); ++r) {
    if (r % kCancelStride == 0 && control.cancel.load(std::memory_order_relaxed))
      return TExportResult::Cancelled();
    // Example: with a limit of 3 and 7 rows, the sheets hold 3, 3 and 1 data rows, each below its
    // own title row.
    if (onSheet == rowLimit_) {
      AddSheet();
      WriteTitles(source);
      onSheet = 0;
    }
    ++onSheet;
    for (size_t c = 0; c < columns; ++c)
      if (!source.IsNull(r, c))
        WriteCell(static_cast<uint16_t>(c), source.Kind(c), source.Text(r, c));
    NextRow();
    control.rowsDone.store(r + 1, std::memory_order_relaxed);
  }
  if (source.HasFooter()) {
    for (size_t c = 0; c < columns; ++c) {
      const std::string footer = source.Footer(c);
      // Footer values go through the Decimal path, so numeric ones become numbers and the rest
      // become text, all in bold.
      if (!footer.empty()) WriteCell(static_cast<uint16_t>(c), TCellKind::Decimal, footer, true);
    }
    NextRow();
  }
  return TExportResult::Done();
}

TExportResult TSheetWriter::Write(const TExportSource& source, const std::filesystem::path& target,
                                  TExportControl& control) {
  TPendingFile pending(target);
  if (!pending.Ready()) return TExportResult::Failed(pending.Error());
  // Cleared before Open so that an error from an earlier export is not reported for this one.
  writeError_.clear();
  if (!Open(pending.TempPath())) return TExportResult::Failed("cannot create the workbook");
  AddSheet();
  TExportResult result = WriteTable(source, control);
  std::string error;
  // Closed even after a failure or cancel so the library is finished with the workbook before
  // TPendingFile goes out of scope uncommitted; the table's own result is returned first.
  const bool closed = Close(&error);
  if (!result.ok) return result;
  if (!closed) return TExportResult::Failed(error);
  if (!pending.Commit()) return TExportResult::Failed(pending.Error());
  return TExportResult::Done();
}

}  // namespace scr
