// Report workbooks read back by openpyxl (a checker script under fixtures/) and
// from the package's drawing parts: the printed-report layout, cell types,
// summaries per sheet, pictures, sheet names and the refusals.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "platform/db/FieldType.h"
#include "tests/platform/TempDir.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/reports/ReportWorkbook.h"
#include "workbench/reports/TableExportSource.h"

namespace scr {
namespace {

namespace fs = std::filesystem;

// Runs the checker script on the written file and returns its JSON, waiting up to 60 seconds. A
// non-zero exit fails the test and shows the script's error output.
QJsonObject Dump(const fs::path& file) {
  QProcess python;
  python.start("/usr/bin/python3", {SCR_SOURCE_DIR "/tests/workbench/fixtures/dump_workbook.py",
                                    QString::fromStdString(file.string())});
  python.waitForFinished(60000);
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// A PNG header of the given size: enough for the workbook's picture part.
std::string Png(uint32_t width, uint32_t height) {
  // One PNG chunk: big-endian length, then type and data, then the CRC-32 of type and data.
  auto chunk = [](const std::string& type, const std::string& data) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += char((data.size() >> shift) & 0xFF);
    const std::string body = type + data;
    out += body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8) out += char((crc >> shift) & 0xFF);
    return out;
  };
  std::string ihdr;
  // Width and then height, big-endian, start the IHDR data.
  for (uint32_t value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) ihdr += char((value >> shift) & 0xFF);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  // Signature, header chunk and end chunk with no image data; the size is what the test reads
  // back.
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IEND", "");
}

// Six columns of different field types. rows sets how many of the three data rows are posted, so 0
// gives an empty table that still has its columns.
std::shared_ptr<ResultTable> Sales(int rows = 3) {
  auto table = std::make_shared<ResultTable>();
  table->AddColumn({"code", kFtString, 10});
  table->AddColumn({"名称", kFtWideString, 20});
  table->AddColumn({"amount", kFtBCD, 20});
  table->AddColumn({"qty", kFtInteger, 0});
  table->AddColumn({"price", kFtFloat, 0});
  table->AddColumn({"day", kFtDateTime, 0});
  const char* data[][6] = {
      {"007", "北京", "12.50", "3", "1.5", "2024-02-29 13:45:10"},
      {"010", "上海分公司", "12345678901234567.89", nullptr, "1.99", "2024-03-01"},
      {nullptr, "广州", nullptr, "4", "1.5", nullptr},
  };
  for (int r = 0; r < rows; ++r) {
    table->BeginRow();
    for (size_t c = 0; c < 6; ++c)
      if (data[r][c]) table->SetCell(c, data[r][c]);
    table->PostRow();
  }
  return table;
}

// Adds a summary of the given kind on the named field.
void AddSum(TReportDefine& report, const char* field, int kind) {
  TReportSumInfo sum;
  sum.fieldname = field;
  sum.sumtype = kind;
  report.AddSum(sum);
}

TReportDefine SalesReport() {
  TReportDefine report;
  report.reportcaption = "销售日报";
  AddSum(report, "code", kSumTotal);  // a text column: never fed
  AddSum(report, "amount", kSumTotal);
  AddSum(report, "qty", kSumCount);
  AddSum(report, "price", kSumAverage);
  return report;
}

class ReportWorkbookTest : public ::testing::Test {
 protected:
  // Writes the sheets to out.xlsx with a new TReportWorkbook and returns the checker's view; a
  // failed write fails the test with its error.
  QJsonObject Write(const TReportDefine& report, const std::vector<TReportSheet>& sheets) {
    TReportWorkbook book(report);
    const TExportResult result = book.Write(sheets, file_, control_);
    EXPECT_TRUE(result.ok) << result.error;
    return Dump(file_);
  }
  // A sheet with a fixed name, title, print time and condition text over the source; picture holds
  // raw image bytes and is empty for none.
  static TReportSheet Sheet(const TExportSource& source, std::string picture = {}) {
    return {"销售",  "销售日报",        "2026-12-13 08:00:00", "日期: 2024-02-29",
            &source, std::move(picture)};
  }

  test::TempDir dir_;
  fs::path file_ = dir_ / "out.xlsx";
  TExportControl control_;
};

QJsonObject Cell(const QJsonObject& sheet, const char* at) {
  return sheet["cells"].toObject()[at].toObject();
}

TEST_F(ReportWorkbookTest, LaysOutThePrintedReport) {
  const TTableExportSource source(Sales(), {});
  const QJsonObject book = Write(SalesReport(), {Sheet(source, Png(800, 400))});
  const QJsonObject sheet = book["sheets"].toArray()[0].toObject();
  EXPECT_EQ(sheet["name"].toString(), "销售");

  struct Expected {
    const char* cell;
    QJsonValue value;
    const char* type;
    double size;
    bool bold;
    const char* top;
    const char* bottom;
  };
  // Expected layout: title in row 1, print time in row 2, condition in row 3, headings in row 5
  // and data from row 6, with the summary row right after. The headings and the first data row
  // carry a top line, and the last data row a bottom line.
  const Expected cells[] = {
      {"A1", "销售日报", "s", 16, true, nullptr, nullptr},
      {"A2", "打印日期：2026-12-13 08:00:00", "s", 9, true, nullptr, nullptr},
      {"A3", "日期: 2024-02-29", "s", 9, true, nullptr, nullptr},
      {"A5", "code", "s", 10, true, "thin", nullptr},
      {"B5", "名称", "s", 10, true, "thin", nullptr},
      {"A6", "007", "s", 9, false, "thin", nullptr},  // leading zeros stay text
      {"C6", 12.5, "n", 9, false, "thin", nullptr},
      {"D6", 3, "n", 9, false, "thin", nullptr},
      {"F6", "2024-02-29T13:45:10", "d", 9, false, "thin", nullptr},
      // A decimal a double cannot hold stays text.
      {"C7", "12345678901234567.89", "s", 9, false, nullptr, nullptr},
      {"F7", "2024-03-01T00:00:00", "d", 9, false, nullptr, nullptr},
      {"A8", QJsonValue(), "n", 9, false, nullptr, "thin"},  // null: empty, still lined
      {"E8", 1.5, "n", 9, false, nullptr, "thin"},
      // Summary row: the sum, the count (nulls count), the average cut to 1.66.
      {"C9", 12345678901234580.0, "n", 9, false, nullptr, nullptr},
      {"D9", 3, "n", 9, false, nullptr, nullptr},
      {"E9", 1.66, "n", 9, false, nullptr, nullptr},
  };
  for (const Expected& e : cells) {
    SCOPED_TRACE(e.cell);
    const QJsonObject cell = Cell(sheet, e.cell);
    EXPECT_EQ(cell["value"], e.value);
    EXPECT_EQ(cell["type"].toString(), e.type);
    EXPECT_EQ(cell["size"].toDouble(), e.size);
    EXPECT_EQ(cell["bold"].toBool(), e.bold);
    EXPECT_EQ(cell["top"].toString(), e.top ? e.top : "");
    EXPECT_EQ(cell["bottom"].toString(), e.bottom ? e.bottom : "");
  }
  EXPECT_TRUE(Cell(sheet, "A1")["centred"].toBool());
  // F6's value has a time of day and F7's has none, so only F6 gets the time format.
  EXPECT_EQ(Cell(sheet, "F6")["format"].toString(), "yyyy-mm-dd hh:mm:ss");
  EXPECT_EQ(Cell(sheet, "F7")["format"].toString(), "yyyy-mm-dd");
  EXPECT_FALSE(sheet["cells"].toObject().contains("A9"));  // a text column's summary
  EXPECT_FALSE(sheet["cells"].toObject().contains("B9"));
  // Rows 1 to 3 are merged across all six columns. So are rows 10 and 11, that is rows N + 7 and N
  // + 8 for N = 3 data rows.
  EXPECT_EQ(sheet["merged"].toArray(),
            QJsonArray({"A10:F10", "A11:F11", "A1:F1", "A2:F2", "A3:F3"}));
  // Fitted: CJK characters count double ("上海分公司" 10), two more for the margin
  // (the file adds the cell padding's fraction).
  const QJsonObject widths = sheet["widths"].toObject();
  // B: "上海分公司" counts 10, plus 2 gives 12. A: the heading "code" (4) is wider than "007" (3), so 4
  // + 2 = 6. C: the 20 characters of the long decimal plus 2 give 22.
  EXPECT_EQ(int(widths["B"].toDouble()), 12);
  EXPECT_EQ(int(widths["A"].toDouble()), 6);
  EXPECT_EQ(int(widths["C"].toDouble()), 22);

  EXPECT_EQ(book["media"].toInt(), 1);
  const QJsonArray pictures = sheet["pictures"].toArray();
  ASSERT_EQ(pictures.size(), 1);
  const QJsonObject picture = pictures[0].toObject();
  // Anchored in column A at zero-based row 10 and drawn at half of its 800 by 400 size.
  EXPECT_EQ(picture["col"].toInt(), 0);
  EXPECT_EQ(picture["offset"].toInt(), 10);
  EXPECT_EQ(picture["row"].toInt(), 10);  // row N + 8
  EXPECT_EQ(picture["width"].toInt(), 400);
  EXPECT_EQ(picture["height"].toInt(), 200);
}

TEST_F(ReportWorkbookTest, EachSheetSumsItsOwnRows) {
  // The union's workbook: the same report, one sheet per result, the second
  // export of the same object starting from zero again.
  const TTableExportSource all(Sales(3), {});
  const TTableExportSource one(Sales(1), {});
  const TTableExportSource none(Sales(0), {});
  TReportDefine report = SalesReport();
  TReportWorkbook book(report);
  // Two rounds on the same workbook must give the same sums, so each Write starts its totals from
  // zero.
  for (int round = 0; round < 2; ++round) {
    // "北京:1/2" cleans to 北京_1_2, and the third sheet's name then clashes and gets (2).
    const std::vector<TReportSheet> sheets{
        {"汇总数据", "汇总数据-销售日报", "", "", &all, {}},
        {"北京:1/2", "北京-销售日报", "", "", &one, {}},
        {"北京_1_2", "", "", "", &none, {}},
    };
    ASSERT_TRUE(book.Write(sheets, file_, control_).ok);
    const QJsonArray result = Dump(file_)["sheets"].toArray();
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result[0].toObject()["name"].toString(), "汇总数据");
    EXPECT_EQ(result[1].toObject()["name"].toString(), "北京_1_2");
    EXPECT_EQ(result[2].toObject()["name"].toString(), "北京_1_2(2)");
    // The first sheet counts all three rows. The second has one data row, so its summary is in row
    // 7.
    EXPECT_EQ(Cell(result[0].toObject(), "D9")["value"].toInt(), 3);
    EXPECT_EQ(Cell(result[1].toObject(), "D7")["value"].toInt(), 1);
    EXPECT_EQ(Cell(result[1].toObject(), "C7")["value"].toDouble(), 12.5);
    // No rows: zeros, an average of nothing included; rows N + 7 and N + 8 merged.
    const QJsonObject empty = result[2].toObject();
    // With no data rows the summary sits in row 6, right after the headings, and the heading row
    // takes the bottom line.
    EXPECT_EQ(Cell(empty, "C6")["value"].toDouble(), 0);
    EXPECT_EQ(Cell(empty, "E6")["value"].toDouble(), 0);
    EXPECT_EQ(Cell(empty, "A5")["bottom"].toString(), "thin");
    EXPECT_TRUE(empty["merged"].toArray().contains("A7:F7"));
    EXPECT_TRUE(empty["merged"].toArray().contains("A8:F8"));
    // Empty condition text leaves A3 empty.
    EXPECT_EQ(Cell(empty, "A3")["value"], QJsonValue());
    EXPECT_TRUE(empty["pictures"].toArray().isEmpty());
  }
  EXPECT_DOUBLE_EQ(book.SumResult("qty"), 0);
}

TEST_F(ReportWorkbookTest, MergesAsFarAsTheLastColumn) {
  // 30 columns reach AD, past the single letters; one column gives no merges at all.
  for (const int columns : {30, 1}) {
    SCOPED_TRACE(columns);
    auto table = std::make_shared<ResultTable>();
    for (int c = 0; c < columns; ++c) table->AddColumn({"c" + std::to_string(c), kFtString, 4});
    const TTableExportSource source(table, {});
    const QJsonObject sheet = Write(TReportDefine(), {Sheet(source)})["sheets"][0].toObject();
    const QJsonArray merged = sheet["merged"].toArray();
    if (columns == 30) {
      EXPECT_TRUE(merged.contains("A1:AD1"));
    } else {
      // One column cannot be merged with itself: the texts stand in A.
      EXPECT_TRUE(merged.isEmpty());
      EXPECT_EQ(Cell(sheet, "A2")["value"].toString(), "打印日期：2026-12-13 08:00:00");
    }
  }
}

TEST(ReportWorkbookNames, SheetNamesAreValidAndUnique) {
  // used collects the names already taken, so later calls get a numbered suffix.
  std::set<std::string> used;
  const std::pair<const char*, const char*> cases[] = {
      {"a:b\\c/d?e*f[g]h", "a_b_c_d_e_f_g_h"},
      {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz01234"},
      {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz01(2)"},
      {"北京", "北京"},
      {"北京", "北京(2)"},
      {"北京", "北京(3)"},
      {"A_B_C_D_E_F_G_H", "A_B_C_D_E_F_G_H(2)"},  // letter case does not tell sheets apart
  };
  for (const auto& [wanted, expected] : cases)
    EXPECT_EQ(TReportWorkbook::SheetName(wanted, used), expected) << wanted;
}

// A source claiming more rows than a sheet holds, without holding them.
class HugeSource : public TExportSource {
 public:
  size_t ColumnCount() const override { return 1; }
  std::string Title(size_t) const override { return "n"; }
  TCellKind Kind(size_t) const override { return TCellKind::Number; }
  // One row over the limit, with no data behind it: the row count alone makes Write refuse.
  size_t RowCount() const override { return TReportWorkbook::kMaxDataRows + 1; }
  bool IsNull(size_t, size_t) const override { return false; }
  std::string_view Text(size_t, size_t) const override { return "1"; }
};

TEST_F(ReportWorkbookTest, RefusesOrCancelsWithoutLeavingAFile) {
  HugeSource huge;
  TReportWorkbook book{TReportDefine()};
  TExportResult result = book.Write({Sheet(huge)}, file_, control_);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, TReportWorkbook::kTooManyRows);
  // The refusal comes before any file is created.
  EXPECT_FALSE(fs::exists(file_));

  const TTableExportSource source(Sales(), {});
  // cancel is set before the write starts.
  control_.cancel = true;
  result = book.Write({Sheet(source)}, file_, control_);
  EXPECT_TRUE(result.cancelled);
  // Nothing at all is left in the folder, not even a partial file.
  EXPECT_TRUE(fs::is_empty(dir_.Path()));
}

}  // namespace
}  // namespace scr
