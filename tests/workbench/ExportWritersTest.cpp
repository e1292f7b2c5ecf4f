// The export writers, read back: csv, html and xlsx by Python's own readers
// (csv, html.parser, openpyxl), rtf by a small reader here.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstdlib>

#include "tests/platform/TempDir.h"
#include "workbench/core/ExportFormat.h"
#include "workbench/core/RtfExportWriter.h"
#include "workbench/reports/SheetWriter.h"
#include "workbench/reports/TableExportSource.h"

namespace scr {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

// Columns: code (text with leading zeros), name (CJK), amount (decimal), count
// (integer), day (date), note (text with the characters formats must escape).
std::shared_ptr<ResultTable> SampleTable() {
  // Each cell is given as text, so what a writer makes of "007", "12.50" or "2024-01-31" is what
  // the tests below check.
  auto table = std::make_shared<ResultTable>();
  table->AddColumn({"code", 1, 10});
  table->AddColumn({"名称", 24, 20});
  table->AddColumn({"amount", 8, 20});
  table->AddColumn({"count", 3, 0});
  table->AddColumn({"day", 9, 0});
  table->AddColumn({"note", 1, 40});
  // A nullptr cell is never set, so it stays null. An empty string is set and stays an empty text,
  // and the tests tell the two apart.
  struct Row {
    const char* cells[6];
  };
  // Row 2 holds the nulls and the empty note. The notes of rows 0 and 1 carry a comma, quotes, CR
  // LF, braces, a backslash and a tab, and row 2's name starts with a character outside the Basic
  // Multilingual Plane.
  const Row rows[] = {
      {{"007", "订单甲", "12.50", "3", "2024-01-31", "a,b \"q\"\r\nline2"}},
      {{"010", "客户 &<乙>", "12345678901234567.89", "-4", "1999-12-31", "{\\rtf}\ttab"}},
      {{nullptr, "𠀀 rare", "0.1", nullptr, nullptr, ""}},
  };
  // Each row is opened with BeginRow, filled only where a cell is given, and committed with
  // PostRow.
  for (const auto& row : rows) {
    table->BeginRow();
    for (size_t c = 0; c < 6; ++c)
      if (row.cells[c]) table->SetCell(c, row.cells[c]);
    table->PostRow();
  }
  return table;
}

// Shown order: name, code, amount, count, day, note; rows 2, 0, 1.
std::shared_ptr<TTableExportSource> SampleSource() {
  // Each column entry is a table column index and a title, and an empty title keeps the table's
  // own name, as the expected header "amount" shows. The order {2, 0, 1} puts table row 2 first.
  auto source = std::make_shared<TTableExportSource>(
      SampleTable(),
      std::vector<TExportColumn>{{1, "名称"}, {0, "编号"}, {2, {}}, {3, {}}, {4, {}}, {5, {}}},
      std::vector<size_t>{2, 0, 1});
  // The footer strings match the shown rows with nulls left out: 0.1 + 12.50 +
  // 12345678901234567.89 = 12345678901234580.49 and 3 + (-4) = -1. The writers only receive these
  // strings.
  source->SetFooter({"合计", "", "12345678901234580.49", "-1", "", ""});
  return source;
}

// Runs the script with python3, passing the file as sys.argv[1], waits at most 60 s and parses
// standard output as JSON. A nonzero exit fails the test and prints the script's standard error.
// Output that is not JSON gives an empty document whose array() is empty, so the callers'
// comparisons fail.
QJsonDocument Python(const char* script, const fs::path& file) {
  QProcess python;
  python.start("/usr/bin/python3", {"-c", script, QString::fromStdString(file.string())});
  python.waitForFinished(60000);
  const QByteArray out = python.readAllStandardOutput();
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return QJsonDocument::fromJson(out);
}

// Turns a JSON array of arrays into rows of UTF-8 strings; a cell that is not a JSON string
// becomes "".
std::vector<std::vector<std::string>> Strings(const QJsonArray& rows) {
  std::vector<std::vector<std::string>> out;
  for (const auto& row : rows) {
    out.emplace_back();
    for (const auto& cell : row.toArray()) out.back().push_back(cell.toString().toStdString());
  }
  return out;
}

// Each test gets a fresh temporary folder, and control is the one progress and cancel state handed
// to every write.
class ExportWritersTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  TExportControl control;

  // Writes the source to out.<extension> in the temporary folder with the format's writer. A
  // failed write is reported with its error text, but the path is still returned, so the reads
  // that follow fail too.
  fs::path Export(TExportFormat format, const TExportSource& source) {
    const fs::path file = dir / ("out." + ExportExtension(format).toStdString());
    const TExportResult result = MakeExportWriter(format)->Write(source, file, control);
    EXPECT_TRUE(result.ok) << result.error;
    return file;
  }
};

TEST_F(ExportWritersTest, CsvReadsBackThroughACsvParser) {
  const fs::path file = Export(TExportFormat::Csv, *SampleSource());
  const std::string bytes = ReadBytes(file);
  // The file must start with the UTF-8 byte order mark EF BB BF.
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  // utf-8-sig drops the byte order mark, and newline='' keeps the CR LF inside the quoted note as
  // part of the field.
  const auto rows =
      Strings(Python("import csv,json,sys\n"
                     "print(json.dumps(list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',"
                     "newline='')))))",
                     file)
                  .array());
  // Titles come first, then table rows 2, 0, 1. There is no footer line, since the whole file must
  // equal these four rows.
  const std::vector<std::vector<std::string>> expected = {
      {"名称", "编号", "amount", "count", "day", "note"},
      {"𠀀 rare", "", "0.1", "", "", ""},
      {"订单甲", "007", "12.50", "3", "2024-01-31", "a,b \"q\"\r\nline2"},
      {"客户 &<乙>", "010", "12345678901234567.89", "-4", "1999-12-31", "{\\rtf}\ttab"}};
  EXPECT_EQ(rows, expected);
  // A null is an empty field, an empty text a quoted one; lines end with CR LF.
  EXPECT_NE(bytes.find("\r\n𠀀 rare,,0.1,,,\"\"\r\n"), std::string::npos);
}

// The whole file is compared: no quoting, no footer, and nulls and the empty note alike as empty
// fields. Inside the note, CR and LF each become one space (two spaces before line2) and the tab
// becomes one space, so a value never breaks a line or a column.
TEST_F(ExportWritersTest, TextIsTabSeparatedLinesWithAByteOrderMark) {
  const fs::path file = Export(TExportFormat::Text, *SampleSource());
  EXPECT_EQ(ReadBytes(file),
            "\xEF\xBB\xBF"
            "名称\t编号\tamount\tcount\tday\tnote\r\n"
            "𠀀 rare\t\t0.1\t\t\t\r\n"
            "订单甲\t007\t12.50\t3\t2024-01-31\ta,b \"q\"  line2\r\n"
            "客户 &<乙>\t010\t12345678901234567.89\t-4\t1999-12-31\t{\\rtf} tab\r\n");
}

// The script collects the text of each th or td per tr, reading a br as a line break, so the rows
// are titles, three data rows and the footer.
TEST_F(ExportWritersTest, HtmlReadsBackThroughPythonsParser) {
  const fs::path file = Export(TExportFormat::Html, *SampleSource());
  const auto rows = Strings(Python(R"(import json,sys
from html.parser import HTMLParser
class P(HTMLParser):
    rows=[]; cell=None
    def handle_starttag(self,tag,attrs):
        if tag=='tr': self.rows.append([])
        if tag in('td','th'): self.cell=''
        if tag=='br': self.cell+='\n'
    def handle_endtag(self,tag):
        if tag in('td','th'): self.rows[-1].append(self.cell); self.cell=None
    def handle_data(self,data):
        if self.cell is not None: self.cell+=data
p=P(); p.feed(open(sys.argv[1],encoding='utf-8').read()); print(json.dumps(p.rows)))",
                                   file)
                                .array());
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0][0], "名称");
  // The note's CR LF comes back as one LF.
  EXPECT_EQ(rows[2][5], "a,b \"q\"\nline2");
  // &, < and > come back as text, so they were escaped; a raw <乙> would have been read as a tag.
  EXPECT_EQ(rows[3][0], "客户 &<乙>");
  EXPECT_EQ(rows[3][5], "{\\rtf}\ttab");
  EXPECT_EQ(rows[4][0], "合计");  // the footer row
  EXPECT_EQ(rows[4][2], "12345678901234580.49");
}

// Just enough of RTF to read a table back: groups, control words, \uN with its
// one replacement character, \'hh, and \cell, \row, \line, \tab.
std::vector<std::vector<std::string>> ReadRtfTable(const std::string& rtf) {
  std::vector<std::vector<std::string>> rows(1);
  std::u16string cell;
  auto endCell = [&] {
    rows.back().push_back(QString::fromStdU16String(cell).toStdString());
    cell.clear();
  };
  // While skipFontTable is set, text is dropped until the group in which \fonttbl appeared closes,
  // found by its depth fontDepth.
  bool skipFontTable = false;
  int depth = 0, fontDepth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (skipFontTable && depth == fontDepth) skipFontTable = false;
      --depth;
    } else if (c == '\\') {
      // The control symbols \\, \{ and \} stand for the literal character.
      const char next = rtf[i + 1];
      if (next == '\\' || next == '{' || next == '}') {
        if (!skipFontTable) cell += static_cast<char16_t>(next);
        ++i;
        continue;
      }
      // A \'hh hex escape is stepped over, the three characters after the backslash, and not
      // decoded.
      if (next == '\'') {
        i += 3;
        continue;
      }
      size_t j = i + 1;
      while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
      const std::string word = rtf.substr(i + 1, j - i - 1);
      size_t k = j;
      if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k]))))
        ++k;
      while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k]))) ++k;
      const std::string number = rtf.substr(j, k - j);
      if (k < rtf.size() && rtf[k] == ' ') ++k;
      // The loop's ++i then moves past the last consumed character.
      i = k - 1;
      // Words inside the font table are consumed but have no effect.
      if (skipFontTable) continue;
      if (word == "fonttbl") {
        skipFontTable = true;
        fontDepth = depth;
      } else if (word == "u") {
        // A negative N wraps to a unit above 32767: -10179 + 65536 = 55357.
        cell += static_cast<char16_t>(std::stoi(number));
        ++i;  // the replacement character
      } else if (word == "cell") {
        endCell();
      } else if (word == "row") {
        rows.emplace_back();
      } else if (word == "line") {
        cell += u'\n';
      } else if (word == "tab") {
        cell += u'\t';
      }
    } else if (c != '\r' && c != '\n' && !skipFontTable && depth > 0) {
      cell += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
  }
  rows.pop_back();
  return rows;
}

TEST_F(ExportWritersTest, RtfReadsBackThroughASmallReader) {
  const fs::path file = Export(TExportFormat::Rtf, *SampleSource());
  const std::string rtf = ReadBytes(file);
  for (const unsigned char c : rtf) ASSERT_LT(c, 0x80) << "RTF stays 7-bit";
  const auto rows = ReadRtfTable(rtf);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"名称", "编号", "amount", "count", "day", "note"}));
  EXPECT_EQ(rows[1][0], "𠀀 rare");  // a surrogate pair
  // The note's CR LF comes back as one \line.
  EXPECT_EQ(rows[2][5], "a,b \"q\"\nline2");
  EXPECT_EQ(rows[3][5], "{\\rtf}\ttab");
  EXPECT_EQ(rows[4][0], "合计");
}

// Prints, for each worksheet, its title and rows of [Python type name, value, bold]. Datetimes
// become ISO text and None becomes JSON null.
constexpr const char* kReadWorkbook = R"(import json,sys,datetime,openpyxl
wb=openpyxl.load_workbook(sys.argv[1])
out=[]
for ws in wb.worksheets:
    rows=[]
    for row in ws.iter_rows():
        cells=[]
        for c in row:
            v=c.value
            t=type(v).__name__
            if isinstance(v,datetime.datetime): v=v.isoformat()
            cells.append([t, v, bool(c.font.b)])
        rows.append(cells)
    out.append({'name':ws.title,'rows':rows})
print(json.dumps(out)))";

TEST_F(ExportWritersTest, WorkbookKeepsTypesAndReadsBackThroughOpenpyxl) {
  const fs::path file = Export(TExportFormat::Xlsx, *SampleSource());
  const QJsonArray sheets = Python(kReadWorkbook, file).array();
  // One sheet with five rows: titles, three data rows and the footer.
  ASSERT_EQ(sheets.size(), 1);
  const QJsonArray rows = sheets[0].toObject()["rows"].toArray();
  ASSERT_EQ(rows.size(), 5);
  // cell(r, c) is the [type, value, bold] triple of grid row r, column c.
  auto cell = [&](int r, int c) { return rows[r].toArray()[c].toArray(); };
  EXPECT_EQ(cell(0, 0)[1].toString(), "名称");
  EXPECT_TRUE(cell(0, 0)[2].toBool());  // bold titles
  struct Case {
    int row, column;
    const char* type;
    const char* value;  // numbers compared as their JSON text
  };
  // Nulls and the empty note both come back as empty cells. "007" stays text with its zeros, while
  // "12.50" becomes the number 12.5.
  const Case cases[] = {
      {1, 0, "str", "𠀀 rare"},
      {1, 1, "NoneType", ""},
      {1, 2, "float", "0.1"},
      {1, 5, "NoneType", ""},
      {2, 1, "str", "007"},
      {2, 2, "float", "12.5"},
      {2, 3, "int", "3"},
      {2, 4, "datetime", "2024-01-31T00:00:00"},
      {2, 5, "str", "a,b \"q\"\nline2"},      // a cell's line break is LF
      {3, 2, "str", "12345678901234567.89"},  // more than 15 digits stays text
      {3, 3, "int", "-4"},
      {4, 0, "str", "合计"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    const QJsonArray value = cell(c.row, c.column);
    EXPECT_EQ(value[0].toString().toStdString(), c.type);
    const QJsonValue v = value[1];
    // Numbers are printed with 15 significant digits, so 0.1 reads "0.1" and 12.5 reads "12.5". A
    // null value is neither string nor number and compares as "".
    const std::string text = v.isString()   ? v.toString().toStdString()
                             : v.isDouble() ? QString::number(v.toDouble(), 'g', 15).toStdString()
                                            : "";
    EXPECT_EQ(text, c.value);
  }
  EXPECT_TRUE(cell(4, 0)[2].toBool());  // bold footer
}

// With a limit of three rows a sheet, seven rows go 3, 3, 1 over three sheets. Each sheet repeats
// the titles, and the last also takes the footer.
TEST_F(ExportWritersTest, RowsPastTheLimitContinueOnFurtherSheets) {
  auto table = std::make_shared<ResultTable>();
  table->AddColumn({"n", 3, 0});
  for (int i = 1; i <= 7; ++i) {
    table->BeginRow();
    table->SetCell(0, std::to_string(i));
    table->PostRow();
  }
  // No column list and no row order are given; the column n still appears, as checked below.
  TTableExportSource source(table, {});
  source.SetFooter({"7"});
  const fs::path file = dir / "limit.xlsx";
  ASSERT_TRUE(TSheetWriter(3).Write(source, file, control).ok);
  // rowsDone counts the seven data rows, not the footer.
  EXPECT_EQ(control.rowsDone.load(), 7u);
  const QJsonArray sheets = Python(kReadWorkbook, file).array();
  ASSERT_EQ(sheets.size(), 3);
  const int expectedRows[] = {4, 4, 3};  // titles + 3, titles + 3, titles + 1 + footer
  for (int s = 0; s < 3; ++s) {
    const QJsonObject sheet = sheets[s].toObject();
    EXPECT_EQ(sheet["name"].toString(), QString("Sheet%1").arg(s + 1));
    const QJsonArray rows = sheet["rows"].toArray();
    ASSERT_EQ(rows.size(), expectedRows[s]);
    EXPECT_EQ(rows[0].toArray()[0].toArray()[1].toString(), "n");
    // The first data row of sheet s holds s * 3 + 1: 1, 4, 7.
    EXPECT_EQ(rows[1].toArray()[0].toArray()[1].toDouble(), s * 3 + 1);
  }
}

// A write cancelled before it starts must report cancelled and leave the earlier bytes in place. A
// write into a folder that does not exist must fail with a message.
TEST_F(ExportWritersTest, CancelOrFailureLeavesNoPartialFile) {
  for (const auto format : {TExportFormat::Text, TExportFormat::Csv, TExportFormat::Html,
                            TExportFormat::Rtf, TExportFormat::Xlsx}) {
    SCOPED_TRACE(ExportExtension(format).toStdString());
    const fs::path file = dir / ("kept." + ExportExtension(format).toStdString());
    WriteBytes(file, "earlier");
    TExportControl cancelled;
    cancelled.cancel = true;
    const TExportResult result = MakeExportWriter(format)->Write(*SampleSource(), file, cancelled);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(ReadBytes(file), "earlier");

    const TExportResult failed =
        MakeExportWriter(format)->Write(*SampleSource(), dir / "missing" / "x", control);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.empty());
  }
  // Only the five kept.* files remain, one per format, so neither the cancelled nor the failed
  // writes left anything behind.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 5u) << "no temporary file is left";
}

TEST(ExportFormatTest, ExtensionRuleAndFilter) {
  struct Case {
    const char* name;
    TExportFormat format;
    const char* written;
  };
  const Case cases[] = {
      {"report", TExportFormat::Csv, "report.csv"},
      {"report.CSV", TExportFormat::Csv, "report.CSV"},
      {"a.txt.bak", TExportFormat::Text, "a.txt.bak.txt"},
      {"book.xls", TExportFormat::Xlsx, "book.xls.xlsx"},
      {"page.HTM", TExportFormat::Html, "page.HTM"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WithExportExtension(c.name, ExportExtension(c.format)).toStdString(), c.written);

  // The filter holds five entries separated by ;; in the order of the format values 0 to 4. An
  // entry for no format maps to nullopt.
  const QStringList entries = ExportFilter().split(";;");
  ASSERT_EQ(entries.size(), 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(FormatOfFilterEntry(entries[i]), static_cast<TExportFormat>(i));
  EXPECT_EQ(FormatOfFilterEntry("All files (*)"), std::nullopt);
}

}  // namespace
}  // namespace scr
