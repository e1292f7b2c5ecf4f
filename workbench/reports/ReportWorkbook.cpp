/*
 * Exports report results to an xlsx workbook through TSheetWriter, one laid-out sheet per result.
 * Write checks every sheet's row count first and opens the writer on TPendingFile's temporary
 * path. It then hands each sheet that has columns to WriteSheet under a unique name from
 * SheetName, and commits only when all sheets and the close succeed. WriteSheet resets the copied
 * summaries, feeds them the values of their columns row by row and writes their results below the
 * data, so SumResult reports on the last sheet written.
 */
#include "workbench/reports/ReportWorkbook.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "common/StringUtil.h"
#include "workbench/reports/PendingFile.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/reports/SheetWriter.h"

namespace scr {

namespace {

constexpr size_t kMaxSheetName = 31;
constexpr double kMaxColumnWidth = 100;

const TCellStyle kTitle{.fontSize = 16, .bold = true, .centred = true};
const TCellStyle kHeadLine{.fontSize = 9, .bold = true};
const TCellStyle kSmall{.fontSize = 9};

// Reads a leading number and ignores the rest; text with no number, such as "abc", leaves 0.
double Number(std::string_view text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The next code point of UTF-8 text at i (advanced past it).
char32_t NextCodePoint(std::string_view text, size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  // The lead byte gives the count of continuation bytes (three from F0, two from E0, one from C0),
  // and each continuation byte adds its low six bits. Continuation bytes are not checked, and a
  // sequence cut off by the end of text stops there, so i never passes text.size().
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (; extra > 0 && i < text.size(); --extra)
    code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  return code;
}

bool IsWide(char32_t code) {
  return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
         (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
         (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
         (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
}

// Width of a PNG in pixels, from its header.
uint32_t PngWidth(const std::string& png) {
  // A PNG starts with an 8-byte signature followed by the IHDR chunk, whose data begins at byte 16
  // with the width as a big-endian 32-bit value; shorter input gives 0.
  if (png.size() < 24) return 0;
  uint32_t width = 0;
  for (size_t i = 16; i < 20; ++i) width = (width << 8) | static_cast<unsigned char>(png[i]);
  return width;
}

}  // namespace

TReportWorkbook::TReportWorkbook(const TReportDefine& report) {
  for (const TReportSumInfo& sum : report.summaries) sums_.push_back(sum);
}

size_t TReportWorkbook::DisplayWidth(std::string_view text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size();) width += IsWide(NextCodePoint(text, i)) ? 2 : 1;
  return width;
}

std::string TReportWorkbook::SheetName(const std::string& wanted, std::set<std::string>& used) {
  std::string clean;
  for (const char c : wanted)
    clean += std::string_view(":\\/?*[]").find(c) == std::string_view::npos ? c : '_';
  // Cut to whole characters.
  auto cut = [](const std::string& text, size_t chars) {
    size_t i = 0;
    for (size_t n = 0; i < text.size() && n < chars; ++n) NextCodePoint(text, i);
    return text.substr(0, i);
  };
  const std::string base = cut(clean.empty() ? std::string("Sheet") : clean, kMaxSheetName);
  std::string name = base;
  // Example: if "Sales" is taken, the name becomes "Sales(2)", then "Sales(3)"; a 31-character
  // base is cut to 28 characters so that "(2)" keeps the name at 31.
  for (int n = 2; used.count(LowerAscii(name)) != 0; ++n) {
    const std::string suffix = "(" + std::to_string(n) + ")";
    name = cut(base, kMaxSheetName - suffix.size()) + suffix;
  }
  used.insert(LowerAscii(name));
  return name;
}

void TReportWorkbook::ResetSums() {
  for (TReportSumInfo& sum : sums_) sum.Reset();
}

// Only the first summary whose fieldname matches takes the value, and SumResult reads that same
// summary.
void TReportWorkbook::Feed(const std::string& field, double value) {
  for (TReportSumInfo& sum : sums_) {
    if (sum.fieldname != field) continue;
    sum.AddValue(value);
    return;
  }
}

double TReportWorkbook::SumResult(const std::string& field) const {
  for (const TReportSumInfo& sum : sums_)
    if (sum.fieldname == field) return sum.Result();
  return 0;
}

TExportResult TReportWorkbook::Write(const std::vector<TReportSheet>& sheets,
                                     const std::filesystem::path& target, TExportControl& control) {
  // Checked before any file is made, so a sheet too large for the layout fails without creating
  // anything.
  for (const TReportSheet& sheet : sheets)
    if (sheet.data->RowCount() > kMaxDataRows) return TExportResult::Failed(kTooManyRows);
  TPendingFile pending(target);
  if (!pending.Ready()) return TExportResult::Failed(pending.Error());
  TSheetWriter writer;
  if (!writer.Open(pending.TempPath())) return TExportResult::Failed("cannot create the workbook");
  std::set<std::string> used;
  TExportResult result = TExportResult::Done();
  bool any = false;
  for (const TReportSheet& sheet : sheets) {
    if (sheet.data->ColumnCount() == 0) continue;
    any = true;
    result = WriteSheet(writer, sheet, SheetName(sheet.name, used), control);
    if (!result.ok) break;
  }
  // A workbook needs a sheet; one without any result still gets an empty one.
  if (!any) writer.AddSheet();
  // The writer is closed even after a failed or cancelled sheet so the library can finish with the
  // workbook; the sheet's own result then takes precedence over a close error, and nothing is
  // committed.
  std::string error;
  const bool closed = writer.Close(&error);
  if (!result.ok) return result;
  if (!closed) return TExportResult::Failed(error);
  if (!pending.Commit()) return TExportResult::Failed(pending.Error());
  return TExportResult::Done();
}

TExportResult TReportWorkbook::WriteSheet(TSheetWriter& writer, const TReportSheet& sheet,
                                          const std::string& name, TExportControl& control) {
  const TExportSource& data = *sheet.data;
  // A sheet holds at most 16384 columns, and further columns are left out. ColumnCount is above
  // zero here because Write skips empty results, so last does not wrap.
  const size_t columns = std::min<size_t>(data.ColumnCount(), 16384);
  const auto last = static_cast<uint16_t>(columns - 1);
  const size_t rows = data.RowCount();
  writer.AddSheet(name);
  ResetSums();

  // Rows 1 to 3 span the columns; a single column cannot be merged with itself.
  auto spanned = [&](std::string_view text, const TCellStyle& style) {
    if (last > 0)
      writer.MergeRow(0, last, text, style);
    else
      writer.WriteText(0, text, style);
    writer.NextRow();
  };
  spanned(sheet.title, kTitle);
  spanned("打印日期：" + sheet.printedAt, kHeadLine);
  spanned(sheet.condition, kHeadLine);
  writer.NextRow();

  std::vector<size_t> widths(columns, 0);
  std::vector<bool> summed(columns, false);
  std::vector<TCellKind> kinds(columns);
  // With no data rows, the header row carries the bottom line that the last data row would
  // otherwise draw.
  const TCellStyle head{.fontSize = 10, .bold = true, .topBorder = true, .bottomBorder = rows == 0};
  for (size_t c = 0; c < columns; ++c) {
    const std::string title = data.Title(c);
    kinds[c] = data.Kind(c);
    // Columns are matched to summaries by title, and text columns are never summed even when a
    // summary names them.
    summed[c] = kinds[c] != TCellKind::Text &&
                std::any_of(sums_.begin(), sums_.end(),
                            [&](const TReportSumInfo& sum) { return sum.fieldname == title; });
    widths[c] = DisplayWidth(title);
    writer.WriteText(static_cast<uint16_t>(c), title, head);
  }
  writer.NextRow();

  // rowsDone keeps counting across sheets: each sheet adds its rows to the value found at its
  // start.
  const size_t before = control.rowsDone.load();
  for (size_t r = 0; r < rows; ++r) {
    if (r % TExportWriter::kCancelStride == 0 && control.cancel.load(std::memory_order_relaxed))
      return TExportResult::Cancelled();
    const TCellStyle style{.fontSize = 9, .topBorder = r == 0, .bottomBorder = r + 1 == rows};
    const bool lined = style.topBorder || style.bottomBorder;
    for (size_t c = 0; c < columns; ++c) {
      const auto column = static_cast<uint16_t>(c);
      const bool null = data.IsNull(r, c);
      const std::string_view text = null ? std::string_view() : data.Text(r, c);
      // A null feeds 0, so a count includes null cells and an average divides by them.
      if (summed[c]) Feed(data.Title(c), null ? 0.0 : Number(text));
      if (null) {
        // Null cells on the first or last data row still get a blank cell so that the border line
        // runs through.
        if (lined) writer.WriteBlank(column, style);
        continue;
      }
      writer.WriteCell(column, kinds[c], text, style);
      widths[c] = std::max(widths[c], DisplayWidth(text));
    }
    writer.NextRow();
    control.rowsDone.store(before + r + 1, std::memory_order_relaxed);
  }

  const TCellStyle sumStyle{.fontSize = 9, .topBorder = rows == 0};
  for (size_t c = 0; c < columns; ++c) {
    if (!summed[c]) continue;
    const double value = SumResult(data.Title(c));
    writer.WriteNumber(static_cast<uint16_t>(c), value, sumStyle);
    char shown[32];
    std::snprintf(shown, sizeof(shown), "%.15g", value);
    widths[c] = std::max(widths[c], DisplayWidth(shown));
  }
  writer.NextRow();
  spanned("", kSmall);
  if (!sheet.picture.empty()) {
    const uint32_t width = PngWidth(sheet.picture);
    // Example: an 800-pixel-wide picture gets a scale of 400 / 800 = 0.5; a header that gives no
    // width leaves the scale at 1.
    writer.InsertPicture(0, kPictureOffset, sheet.picture,
                         width > 0 ? double(kPictureWidth) / width : 1.0);
  }
  spanned("", kSmall);

  // Each width is the widest display width seen plus 2, capped at 100: a title of 5 wide
  // characters over shorter data gives 12.
  for (size_t c = 0; c < columns; ++c)
    writer.SetColumnWidth(static_cast<uint16_t>(c),
                          std::min(kMaxColumnWidth, double(widths[c] + 2)));
  return TExportResult::Done();
}

}  // namespace scr
