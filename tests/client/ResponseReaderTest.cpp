// The result reader's state rules, row matching and filling of the result table.
#include "client/ResponseReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ResponseText.h"

namespace scr {
namespace {

using test::Cell;
using test::Column;
using test::Response;

class ResponseReaderTest : public ::testing::Test {
 protected:
  // Each test gets a fresh reader and table; every ReadResponse replaces the reader's current
  // result, which Rec() then returns.
  ResponseReader reader;
  ResultTable table;
};

TEST_F(ResponseReaderTest, ReadsHeadStructureAndRowsIntoTheTable) {
  // Columns are given as name, type and size; Cell takes the column name, the null flag and the
  // value text.
  reader.ReadResponse(Response(
      {{"id", 3, 4}, {"title", 1, 20}, {"price", 6, 8}},
      {Cell("id", false, "7") + Cell("title", false, "abc") + Cell("price", false, "1.5"),
       Cell("id", false, "-2") + Cell("title", true, "null") + Cell("price", true, "null")}));
  const TPaxRec& rec = reader.Rec();
  EXPECT_TRUE(rec.packageSeen);
  EXPECT_EQ(reader.CheckCode(), "5");
  EXPECT_EQ(rec.resultText, "SUCCESS");
  EXPECT_EQ(rec.errorCode, 0);
  EXPECT_EQ(rec.totalRecords, 2);
  ASSERT_EQ(rec.Structure().Count(), 3u);
  EXPECT_EQ(rec.Structure().Item(1).dataType, 1);
  EXPECT_EQ(rec.Structure().Item(1).size, 20);
  ASSERT_EQ(rec.RecordCount(), 2u);
  // With these columns, type 3 values come out as int64_t and type 6 values as double.
  EXPECT_EQ(std::get<int64_t>(rec.Record(0).Item(0).value), 7);
  EXPECT_EQ(std::get<double>(rec.Record(0).Item(2).value), 1.5);
  // The writer's "null": the integer 0, whatever the column's type.
  EXPECT_EQ(std::get<int64_t>(rec.Record(1).Item(1).value), 0);
  EXPECT_EQ(std::get<int64_t>(rec.Record(1).Item(2).value), 0);

  ASSERT_TRUE(reader.FillResultSet(rec, table));
  ASSERT_EQ(table.ColumnCount(), 3u);
  EXPECT_EQ(table.Column(1).size, 40);  // text columns get twice their size
  // Only the text column keeps a size in the table: id's size 4 in the structure becomes 0.
  EXPECT_EQ(table.Column(0).size, 0);
  EXPECT_EQ(table.Column(2).type, 6);
  ASSERT_EQ(table.RowCount(), 2u);
  EXPECT_EQ(table.Text(0, 1), "abc");
  EXPECT_EQ(table.Int(1, 0), -2);
  EXPECT_EQ(table.Double(0, 2), 1.5);
  // The null cells, held in the record as the integer 0, show as null in the table, and a filled
  // cell does not.
  EXPECT_TRUE(table.IsNull(1, 1));
  EXPECT_TRUE(table.IsNull(1, 2));
  EXPECT_FALSE(table.IsNull(0, 1));
}

// Long row sections are read in two halves at once; the rows must come out as one
// reading gives them, also when what looks like a row start near the middle is
// inside a value (only a hostile or broken writer puts it there). Row counts one
// apart move the middle by half a row, onto a real row start or onto one in a value.
TEST_F(ResponseReaderTest, LongRowSectionsReadInHalvesKeepEveryRowInOrder) {
  struct Case {
    int rows;
    bool rowStartsInValues;
  };
  // 30000 rows without markers is the plain baseline. 30000 to 30003 rows with markers step the
  // midpoint by half a row each time, once onto a real row start and once into a value.
  for (const Case c : {Case{30000, false}, Case{30000, true}, Case{30001, true}, Case{30002, true},
                       Case{30003, true}}) {
    const int kRows = c.rows;
    const bool rowStartsInValues = c.rowStartsInValues;
    SCOPED_TRACE(testing::Message() << kRows << (rowStartsInValues ? " with" : " without"));
    std::vector<std::string> rows;
    std::vector<std::string> titles;
    for (int i = 0; i < kRows; ++i) {
      // Titles of rows strictly between kRows/3 and 2*kRows/3 contain "<RECORD>"; for 30000 rows
      // these are rows 10001 to 19999, a range that holds the midpoint.
      titles.push_back(rowStartsInValues && i > kRows / 3 && i < kRows * 2 / 3
                           ? "a<RECORD>b" + std::to_string(i)
                           : "title " + std::to_string(i));
      rows.push_back(Cell("id", false, std::to_string(i)) + Cell("title", false, titles.back()));
    }
    const std::string text = Response({{"id", 3, 4}, {"title", 1, 40}}, rows);
    // Makes sure the generated text really exceeds 2 MiB, the size this case is built to pass.
    ASSERT_GT(text.size(), size_t{2} << 20);
    reader.ReadResponse(text);
    const TPaxRec& rec = reader.Rec();
    ASSERT_EQ(rec.RecordCount(), static_cast<size_t>(kRows));
    for (int i = 0; i < kRows; ++i) {
      // ASSERT stops at the first wrong row instead of printing up to 30000 failures.
      ASSERT_EQ(std::get<int64_t>(rec.Record(i).Item(0).value), i);
      ASSERT_EQ(std::get<std::string>(rec.Record(i).Item(1).value), titles[i]);
    }
  }
}

TEST_F(ResponseReaderTest, SectionStatesOnlyRise) {
  struct Case {
    const char* text;
    int errorCode;
    const char* checkCode;
  };
  // One reader reads the cases in turn, each response replacing the last; the error text is
  // checked once after the loop, against the final case.
  const Case cases[] = {
      {"<PACKAGE><RESULTCODE>OK</RESULTCODE></PACKAGE>", -1, ""},  // no ERRORCODE
      {"<PACKAGE><RESULTCODE>OK</RESULTCODE><VERIFYCODE> 9 </VERIFYCODE></PACKAGE>", -1, "9"},
      // After ERRORCODE the state stays 5: the check code's content is an error code.
      {"<PACKAGE><ERRORCODE>0</ERRORCODE><VERIFYCODE>9</VERIFYCODE></PACKAGE>", 9, ""},
      {"<PACKAGE><ERRORCODE>abc</ERRORCODE></PACKAGE>", -1, ""},
      {"<PACKAGE><ERRORINFO>x</ERRORINFO><ERRORCODE>-2</ERRORCODE></PACKAGE>", -1, ""},
      {"<PACKAGE><VERIFYCODE>1</VERIFYCODE><ERRORCODE>-8</ERRORCODE></PACKAGE>", -8, "1"},
      // The affected count after ERRORINFO is not taken for the error text.
      {"<PACKAGE><ERRORCODE>-2</ERRORCODE><ERRORINFO>bad</ERRORINFO><AFFECTEDCOUNT>0"
       "</AFFECTEDCOUNT></PACKAGE>",
       -2, ""},
  };
  for (const Case& c : cases) {
    reader.ReadResponse(c.text);
    EXPECT_EQ(reader.Rec().errorCode, c.errorCode) << c.text;
    EXPECT_EQ(reader.CheckCode(), c.checkCode) << c.text;
  }
  EXPECT_EQ(reader.Rec().errorText, "bad");
}

TEST_F(ResponseReaderTest, ClearKeepsErrorTextAndSystemTime) {
  reader.ReadResponse(
      "<PACKAGE><ERRORCODE>-2</ERRORCODE><ERRORINFO>bad</ERRORINFO><SYS_TIME>2024-01-02 "
      "03:04:05</SYS_TIME></PACKAGE>");
  EXPECT_EQ(reader.Rec().errorText, "bad");
  EXPECT_EQ(reader.Rec().systemTime, "2024-01-02 03:04:05");
  // An empty package resets errorCode to -1 and resultText to "failth", but errorText and
  // systemTime keep the previous response's values.
  reader.ReadResponse("<PACKAGE></PACKAGE>");
  EXPECT_EQ(reader.Rec().errorCode, -1);
  EXPECT_EQ(reader.Rec().resultText, "failth");
  EXPECT_EQ(reader.Rec().errorText, "bad");
  EXPECT_EQ(reader.Rec().systemTime, "2024-01-02 03:04:05");
}

TEST_F(ResponseReaderTest, StructureIgnoresFieldsBeforeNameAndBadNumbers) {
  // The first TYPE comes before NAME and is ignored, and the second is "x", which does not
  // convert, so dataType stays 0. SIZE 9 is taken; lowercase "true" leaves the field not nullable,
  // while "TRUE" makes it nullable.
  reader.ReadResponse(
      "<PACKAGE><STRUCT><FIELD><TYPE>3</TYPE><NAME>a</NAME><TYPE>x</TYPE><SIZE>9</SIZE>"
      "<ISNULL>true</ISNULL></FIELD><FIELD><NAME>b</NAME><TYPE>2</TYPE><ISNULL>TRUE</ISNULL>"
      "</FIELD></STRUCT></PACKAGE>");
  const TPaxFields& s = reader.Rec().Structure();
  ASSERT_EQ(s.Count(), 2u);
  EXPECT_EQ(s.Item(0).dataType, 0);
  EXPECT_EQ(s.Item(0).size, 9);
  EXPECT_FALSE(s.Item(0).nullable);  // "TRUE" is looked for with its case
  EXPECT_EQ(s.Item(1).dataType, 2);
  EXPECT_TRUE(s.Item(1).nullable);
}

TEST_F(ResponseReaderTest, ConversionRulesOfRowValues) {
  reader.ReadResponse(Response(
      {{"i", 3, 4}, {"f", 6, 8}, {"s", 1, 10}, {"d", 9, 10}, {"w", 4, 2}, {"c", 7, 8}},
      {"        <I ISNULL=\"FALSE\" ></I>\r\n" + Cell("f", false, "x1") + Cell("s", false, "null") +
       Cell("d", false, "") + Cell("w", false, "12") + Cell("c", false, "")}));
  const TPaxFields& row = reader.Rec().Record(0);
  // No VALUE: the new row's "0"; a float that does not convert keeps its "0".
  EXPECT_EQ(std::get<std::string>(row.Item(0).value), "0");
  EXPECT_EQ(std::get<std::string>(row.Item(1).value), "0");
  // A text column that is not null holds the word "null".
  EXPECT_EQ(std::get<std::string>(row.Item(2).value), "null");
  EXPECT_EQ(std::get<std::string>(row.Item(3).value), "");
  // The type 4 column turns "12" into the integer 12, and the type 9 column keeps "" as an empty
  // string.
  EXPECT_EQ(std::get<int64_t>(row.Item(4).value), 12);
  EXPECT_EQ(std::get<std::string>(row.Item(5).value), "0");  // "" does not convert
}

TEST_F(ResponseReaderTest, DecimalSeparatorOfFloats) {
  const std::string text =
      Response({{"f", 6, 8}, {"g", 6, 8}}, {Cell("f", false, "1.5") + Cell("g", false, "2,25")});
  // The separator must be set before ReadResponse. With ',', "1.5" does not convert and keeps "0",
  // while "2,25" reads as 2.25.
  reader.SetDecimalSeparator(',');
  reader.ReadResponse(text);
  EXPECT_EQ(std::get<std::string>(reader.Rec().Record(0).Item(0).value), "0");
  EXPECT_EQ(std::get<double>(reader.Rec().Record(0).Item(1).value), 2.25);
}

// Up to 15 significant digits print as plain decimals; 1e15, at 16 digits, and 1e-5 switch to
// exponent form. Integers and strings come back as they are.
TEST(PaxFieldValueText, NumbersReadBackAsPlainDecimals) {
  struct Case {
    PaxValue value;
    std::string text;
  } cases[] = {
      {100000.0, "100000"},
      {-2000000.0, "-2000000"},
      {1234567.891, "1234567.891"},
      {0.125, "0.125"},
      {0.0001, "0.0001"},
      {0.0, "0"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1e+15"},
      {1e-5, "1e-05"},
      {int64_t{-9000000000}, "-9000000000"},
      {std::string("12.50"), "12.50"},
  };
  for (const auto& c : cases) {
    TPaxField field;
    field.value = c.value;
    EXPECT_EQ(field.ValueText(), c.text) << c.text;
  }
}

TEST_F(ResponseReaderTest, ValuesWithSpecialCharactersArriveWhole) {
  // Column s has type 1 and t type 24; entity references in both are decoded once into the table
  // text.
  reader.ReadResponse(Response({{"s", 1, 50}, {"t", 24, 50}},
                               {Cell("s", false, "  a &quot;b&quot; &amp; &lt;c&gt; 'd'  ") +
                                Cell("t", false, "&amp;l&amp;t;&#13;&#10;line2")}));
  ASSERT_TRUE(reader.FillResultSet(reader.Rec(), table));
  // The leading and trailing blanks survive in the table, unlike the trimming UnescapeValue does
  // in the last test.
  EXPECT_EQ(table.Text(0, 0), "  a \"b\" & <c> 'd'  ");
  // "&amp;l&amp;t;" ends as "&l&t;", so decoding is not repeated on its result, and &#13;&#10;
  // becomes CR LF.
  EXPECT_EQ(table.Text(0, 1), "&l&t;\r\nline2");
}

TEST_F(ResponseReaderTest, ColumnNamesThatAreNoTagNamesKeepTheirValues) {
  // These names include blanks, quotes, brackets, a query column name and non-ASCII letters; the
  // structure gets '<' written as "&lt;", while Cell gets the raw name.
  const std::vector<std::string> names = {"?column?", "count(*)", "a b", "a\"b", "a>b",
                                          "x y='1'",  "名 称",    "a",   "a b c"};
  std::vector<Column> columns;
  std::string row;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string escaped;
    for (char c : names[i]) escaped += c == '<' ? std::string("&lt;") : std::string(1, c);
    columns.push_back({escaped, 3, 4});
    row += Cell(names[i], false, std::to_string(i + 10));
  }
  // The same row twice checks that name matching holds for each row, not only the first.
  reader.ReadResponse(Response(columns, {row, row}));
  ASSERT_EQ(reader.Rec().RecordCount(), 2u);
  ASSERT_TRUE(reader.FillResultSet(reader.Rec(), table));
  for (size_t r = 0; r < 2; ++r) {
    for (size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(table.Column(i).name, names[i]);
      EXPECT_EQ(table.Int(r, i), static_cast<int64_t>(i + 10)) << names[i];
    }
  }
}

TEST_F(ResponseReaderTest, RowElementsMatchByNameWithoutCase) {
  // Out of order: by name, letter case aside; past the last column: lost.
  reader.ReadResponse(
      Response({{"name", 1, 10}, {"b", 3, 4}},
               {Cell("B", false, "5") + Cell("NAME", false, "x") + Cell("zzz", false, "1")}));
  const TPaxFields& row = reader.Rec().Record(0);
  EXPECT_EQ(std::get<std::string>(row.Item(0).value), "x");
  EXPECT_EQ(std::get<int64_t>(row.Item(1).value), 5);
}

TEST_F(ResponseReaderTest, StandInTagsOfTheWriterMatchByPosition) {
  // Names that cannot be tags are written as stand-ins; "a b" becomes "a_b", which
  // is also the name of the next column.
  reader.ReadResponse(Response({{"a b", 3, 4}, {"a_b", 3, 4}, {"?column?", 3, 4}, {"", 3, 4}},
                               {Cell("a_b", false, "1") + Cell("a_b", false, "2") +
                                Cell("_?column?", false, "3") + Cell("_", false, "4")}));
  ASSERT_TRUE(reader.FillResultSet(reader.Rec(), table));
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(table.Int(0, i), static_cast<int64_t>(i + 1));
}

TEST_F(ResponseReaderTest, PayloadsFileFactsAndRecordInfo) {
  std::vector<std::string> records, files;
  reader.SetRecordDataSink([&](std::string_view hex) { records.emplace_back(hex); });
  reader.SetFileSink([&](std::string_view hex) { files.emplace_back(hex); });
  // The file sink gets the filedata hex. Only the recorddata with an opening and a closing tag
  // reaches the record sink; the self-closing one is not delivered.
  reader.ReadResponse(
      "<PACKAGE AFFECTEDCOUNT=\"0\">\r\n<FILEINFO docid=\"D7\" filesize=\"5000000000\" "
      "crccode=\"4294967295\" extname=\".pdf\" >\r\n</FILEINFO>\r\n<filedata data=\"AB01\">"
      "\r\n</filedata>\r\n<recorddata data=\"00FF\">\r\n</recorddata>\r\n<recorddata "
      "data=\"1234\"/>\r\n<recordinfo recorddatasize=\"524289\">\r\n</recordinfo>\r\n"
      "</PACKAGE>");
  EXPECT_EQ(files, std::vector<std::string>{"AB01"});
  EXPECT_EQ(records, std::vector<std::string>{"00FF"});
  EXPECT_EQ(reader.RecordDataSize(), 524289);
  EXPECT_EQ(reader.FileDocId(), "D7");
  EXPECT_EQ(reader.Rec().docId, "D7");
  EXPECT_EQ(reader.FileSize(), 5000000000);
  EXPECT_EQ(reader.FileCrc(), 4294967295);
  EXPECT_EQ(reader.FileExtension(), ".pdf");
  // A response without them keeps the facts; the TPaxRec's document id is cleared.
  reader.ReadResponse("<PACKAGE></PACKAGE>");
  EXPECT_EQ(reader.RecordDataSize(), 524289);
  EXPECT_EQ(reader.FileDocId(), "D7");
  EXPECT_EQ(reader.Rec().docId, "");
}

TEST_F(ResponseReaderTest, NavigationAndEmptyResults) {
  // A response with a structure and no rows still gives the column, and First leaves the cursor at
  // Eof at once. FillResultSet succeeds with one column and zero rows.
  reader.ReadResponse(Response({{"a", 3, 4}}, {}));
  EXPECT_EQ(reader.Rec().Structure().Count(), 1u);
  TPaxRec& rec = reader.Rec();
  rec.First();
  EXPECT_TRUE(rec.Eof());
  ASSERT_TRUE(reader.FillResultSet(rec, table));
  EXPECT_EQ(table.ColumnCount(), 1u);
  EXPECT_EQ(table.RowCount(), 0u);

  reader.ReadResponse(Response({{"a", 3, 4}}, {Cell("a", false, "1"), Cell("a", false, "2")}));
  TPaxRec& two = reader.Rec();
  // First moves to row 0 and Next moves one row on; Eof turns true only after stepping past the
  // last row.
  two.First();
  EXPECT_FALSE(two.Eof());
  EXPECT_EQ(std::get<int64_t>(two.Current().Item(0).value), 1);
  two.Next();
  EXPECT_EQ(std::get<int64_t>(two.Current().Item(0).value), 2);
  two.Next();
  EXPECT_TRUE(two.Eof());
}

TEST(UnescapeValue, TrimsAndReplacesTheTokensInOrder) {
  // The outer blanks are trimmed and the tokens &l&t;, &g&t; and &q&u; become <, > and a double
  // quote; a standard reference such as "&amp;lt;" is left as it is.
  EXPECT_EQ(ResponseReader::UnescapeValue("  &l&t;x&g&t; &q&u;y&q&u; "), "<x> \"y\"");
  EXPECT_EQ(ResponseReader::UnescapeValue("&amp;lt;"), "&amp;lt;");
}

}  // namespace
}  // namespace scr
