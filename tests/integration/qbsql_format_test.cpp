// The output formats of qbsql: aligned table, CSV and JSON, on tables of cases.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "client/ResultTable.h"
#include "platform/db/FieldType.h"
#include "tools/qbsql/CsvFormatter.h"
#include "tools/qbsql/DisplayWidth.h"
#include "tools/qbsql/HeldOutput.h"
#include "tools/qbsql/JsonFormatter.h"
#include "tools/qbsql/TableFormatter.h"

namespace scr::qbsql {
namespace {

using Cell = std::optional<std::string>;

// Builds a ResultTable by adding every column first, then for each row calling BeginRow, setting
// only the cells that hold a value, and calling PostRow. A std::nullopt cell is never set, so
// {"12", "Bob", nullopt} sets cells 0 and 1 and leaves the third as the formatter's null.
ResultTable MakeTable(const std::vector<ResultColumn>& columns,
                      const std::vector<std::vector<Cell>>& rows) {
  ResultTable table;
  for (const auto& column : columns) table.AddColumn(column);
  for (const auto& row : rows) {
    table.BeginRow();
    for (size_t c = 0; c < row.size(); ++c) {
      if (row[c]) table.SetCell(c, *row[c]);
    }
    table.PostRow();
  }
  return table;
}

// Renders the whole table into a string stream, so each test compares the complete output text in
// one piece.
std::string Render(const ResultFormatter& formatter, const ResultTable& table) {
  std::ostringstream out;
  formatter.Write(table, out);
  return out.str();
}

TEST(QbsqlDisplayWidth, CountsTerminalColumns) {
  struct Case {
    std::string text;
    size_t width;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"张三", 4},              // CJK ideographs: two columns each
      {"北京 Beijing", 12},     // mixed
      {"ＡＢ", 4},              // full-width Latin letters
      {"e\xCC\x81", 1},         // e + combining acute accent
      {"caf\xC3\xA9", 4},       // precomposed é
      {"\xFF\xFE", 2},          // invalid bytes: one column each
      {"\xE5\xBC", 2},          // truncated sequence
      {"한글", 4},              // Hangul syllables
      {"\xF0\xA0\x80\x80", 2},  // U+20000, CJK extension B
  };
  // Widths count terminal columns, not bytes: "北京 Beijing" is 2×2 for the ideographs, plus 1 for
  // the space and 7 for the letters, giving 12. Invalid or truncated bytes count one column each.
  for (const auto& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
}

TEST(QbsqlTableFormatter, AlignsByDisplayWidthAndType) {
  const ResultTable table =
      MakeTable({{"id", kFtInteger, 4}, {"name", kFtString, 20}, {"city", kFtString, 20}},
                {{"1", "张三", "北京"}, {"12", "Bob", std::nullopt}, {"3", "", "Zürich"}});
  // Column widths follow the widest display text: name is 4 columns, because "张三" and "name" are
  // both 4 wide. City is 6 columns from "Zürich", which is 7 bytes. Each separator segment adds
  // one margin column on each side, so the dashes are 4, 6 and 8. Integers are right-aligned ("
  // 1", "12"). The last column is not padded, so the null city leaves " 12 | Bob  |" with nothing
  // after the bar, just as the empty name leaves only spaces.
  const std::string expected =
      " id | name |  city\n"
      "----+------+--------\n"
      "  1 | 张三 | 北京\n"
      " 12 | Bob  |\n"
      "  3 |      | Zürich\n";
  EXPECT_EQ(Render(TableFormatter(), table), expected);
}

TEST(QbsqlTableFormatter, WideHeaderAndEmptyResult) {
  // The header alone sets the width here: "编号" is 4 columns, giving 6 dashes, and "x" gives 3. A
  // table with no rows still writes its header and rule.
  const ResultTable table = MakeTable({{"编号", kFtInteger, 4}, {"x", kFtString, 1}}, {});
  EXPECT_EQ(Render(TableFormatter(), table),
            " 编号 | x\n"
            "------+---\n");
  // A table without columns writes nothing at all.
  EXPECT_EQ(Render(TableFormatter(), ResultTable()), "");
}

TEST(QbsqlTableFormatter, EscapesControlCharacters) {
  struct Case {
    std::string value;
    std::string cell;
  } cases[] = {
      {"a\nb", "a\\nb"},           {"a\r\nb", "a\\r\\nb"},
      {"tab\there", "tab\\there"}, {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x7F", "\\x7F"},           {"中文", "中文"},
  };
  // Control bytes become visible escapes, \n, \r and \t by name and the rest as \xHH in uppercase
  // hex, DEL included. The NUL case needs the explicit length 5, or the string would stop at the
  // NUL. Multibyte text passes through unchanged.
  for (const auto& c : cases) EXPECT_EQ(TableFormatter::CellText(c.value), c.cell);
}

TEST(QbsqlCsvFormatter, WritesHeaderRowsAndNulls) {
  const ResultTable table = MakeTable({{"id", kFtInteger, 4}, {"note,text", kFtString, 20}},
                                      {{"1", "张三"}, {"2", std::nullopt}, {"3", ""}});
  // A header containing a comma is quoted, and lines end in CRLF. A null cell is an empty field
  // while an empty string is "", so the two stay distinct.
  EXPECT_EQ(Render(CsvFormatter(), table),
            "id,\"note,text\"\r\n"
            "1,张三\r\n"
            "2,\r\n"
            "3,\"\"\r\n");
}

// Written while the rows arrive in batches, a result reads as when written whole.
TEST(QbsqlRowWriters, BatchesWriteAsTheWholeTable) {
  const std::vector<ResultColumn> columns = {{"id", kFtInteger, 4}, {"name", kFtString, 20}};
  const std::vector<std::vector<Cell>> rows = {
      {"1", "张三"}, {"2", std::nullopt}, {"3", "a,b"}, {"4", "\"q\""}, {"5", ""}};
  const CsvFormatter csv;
  const JsonFormatter json;
  for (const ResultFormatter* formatter :
       {static_cast<const ResultFormatter*>(&csv), static_cast<const ResultFormatter*>(&json)}) {
    // Batches of 2, 0 and 3 rows; and a result without rows, one empty batch.
    for (const std::vector<size_t>& sizes : {std::vector<size_t>{2, 0, 3}, {0}}) {
      std::ostringstream out;
      std::unique_ptr<RowWriter> writer = formatter->StartRows(out);
      ASSERT_NE(writer, nullptr);
      size_t from = 0;
      for (const size_t size : sizes) {
        // Each batch is a new table built from the next `size` rows. The 0-sized batch passes a
        // table with columns but no rows, and it must add nothing to the output.
        writer->Rows(MakeTable(columns, {rows.begin() + from, rows.begin() + from + size}));
        from += size;
      }
      // End is called before the comparison, so any closing text the writer holds back is already
      // in the stream.
      writer->End();
      // `from` ends at 5 for batches {2, 0, 3} and at 0 for {0}. The batched output must equal a
      // one-shot render of that same slice.
      EXPECT_EQ(out.str(),
                Render(*formatter, MakeTable(columns, {rows.begin(), rows.begin() + from})));
    }
  }
  // The aligned table formatter offers no row writer, so its output cannot be streamed in batches.
  EXPECT_EQ(TableFormatter().StartRows(std::cout), nullptr);
}

// Held output goes out whole and in order, from memory and from the temporary file
// it spills into; output never released is never written.
TEST(QbsqlHeldOutput, ReleasesEverythingInOrder) {
  std::string expected;
  // The pieces total 10×9 + 40×10 = 490 bytes, plus the '!' for 491. That is well past the limit
  // of 100, so the comment above has them spill to the temporary file.
  HeldOutput held(100);
  for (int i = 0; i < 50; ++i) {
    const std::string piece = "piece " + std::to_string(i) + "\r\n";
    held.Stream() << piece;
    expected += piece;
  }
  held.Stream().put('!');
  expected += '!';
  // Size counts every byte held, whether in memory or spilled.
  EXPECT_EQ(held.Size(), expected.size());
  std::ostringstream out;
  // Release returns true once the held bytes are written to `out`. The text must match byte for
  // byte, CRLFs included.
  ASSERT_TRUE(held.Release(out));
  EXPECT_EQ(out.str(), expected);
}

TEST(QbsqlJsonFormatter, QuotesStrings) {
  struct Case {
    std::string text;
    std::string literal;
  } cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"q\"b\\s", "\"q\\\"b\\\\s\""},
      {"a\nb\tc\r", "\"a\\nb\\tc\\r\""},
      {std::string("\x01\x1F", 2), "\"\\u0001\\u001F\""},
      {"张三", "\"张三\""},
      {"bad\xFFx", "\"bad\xEF\xBF\xBDx\""},
      {"/", "\"/\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonFormatter::Quote(c.text), c.literal) << c.text;
}

TEST(QbsqlJsonFormatter, WritesValuesByType) {
  struct Case {
    std::string text;
    int type;
    std::string literal;
  } cases[] = {
      {"42", kFtInteger, "42"},
      {"-7", kFtSmallint, "-7"},
      {"3.25", kFtFloat, "3.25"},
      {"1e-5", kFtFloat, "1e-5"},
      {"12345678901234567890", kFtLargeint, "12345678901234567890"},
      {"0012", kFtInteger, "\"0012\""},  // not a JSON number: kept as text
      {"NaN", kFtFloat, "\"NaN\""},
      {"1.", kFtBCD, "\"1.\""},
      {" 5 ", kFtInteger, "5"},
      {"42", kFtString, "\"42\""},
      {"True", kFtBoolean, "true"},
      {"0", kFtBoolean, "false"},
      {"maybe", kFtBoolean, "\"maybe\""},
      {"2024-01-02 03:04:05", kFtDateTime, "\"2024-01-02 03:04:05\""},
  };
  // Numeric types give a bare number only when the trimmed text is a valid JSON number. So " 5 "
  // becomes 5, but "0012", "NaN" and "1." stay quoted. The 20-digit value is written as its
  // digits. Boolean text maps to true or false when recognised ("True", "0") and is quoted
  // otherwise. Strings and date-times are always quoted.
  for (const auto& c : cases) EXPECT_EQ(JsonFormatter::Value(c.text, c.type), c.literal) << c.text;
}

TEST(QbsqlJsonFormatter, WritesOneObjectPerRowWithUniqueKeys) {
  const ResultTable table =
      MakeTable({{"id", kFtInteger, 4}, {"name", kFtString, 20}, {"id", kFtInteger, 4}},
                {{"1", "张三", "9"}, {"2", std::nullopt, std::nullopt}});
  // One object per line, with a comma after every object but the last. The repeated column name
  // "id" becomes "id_2" so the keys stay unique, and null cells become null.
  EXPECT_EQ(Render(JsonFormatter(), table),
            "[\n"
            "{\"id\":1,\"name\":\"张三\",\"id_2\":9},\n"
            "{\"id\":2,\"name\":null,\"id_2\":null}\n"
            "]\n");
  // With no rows the array is empty and closes on the same line.
  EXPECT_EQ(Render(JsonFormatter(), MakeTable({{"a", kFtString, 1}}, {})), "[]\n");
}

}  // namespace
}  // namespace scr::qbsql
