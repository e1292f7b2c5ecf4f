// Reading a response while its text arrives must give what a whole reading gives,
// wherever the pieces are cut: inside the head, inside a row element or a value,
// between rows.
#include "client/RowStreamReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ResponseText.h"
#include "tests/support/Pieces.h"

namespace scr {
namespace {

using test::Cell;
using test::Response;

// The head's facts and the table, as text that shows where two readings differ.
std::string Dump(const ResponseReader& reader, const ResultTable& table) {
  const TPaxRec& rec = reader.Rec();
  std::string out = "code " + std::to_string(rec.errorCode) + " check " + reader.CheckCode() +
                    " result " + rec.resultText + " error " + rec.errorText + " count " +
                    std::to_string(rec.totalRecords) + "\n";
  for (const ResultColumn& c : table.Columns())
    out += "[" + c.name + " " + std::to_string(c.type) + " " + std::to_string(c.size) + "]";
  out += "\n";
  for (size_t r = 0; r < table.RowCount(); ++r) {
    for (size_t c = 0; c < table.ColumnCount(); ++c)
      out += table.IsNull(r, c) ? std::string("<null>|") : std::string(table.Text(r, c)) + "|";
    out += "\n";
  }
  return out;
}

std::string WholeReading(std::string_view text) {
  ResponseReader reader;
  ResultTable table;
  reader.ReadResponse(text);
  reader.FillResultSet(reader.Rec(), table);
  return Dump(reader, table);
}

// Reads text in pieces ending at the cuts; every batch must hold the same columns.
// The head is read as soon as the first row has begun unless a lookahead is given.
std::string StreamedReading(std::string_view text, const std::vector<size_t>& cuts,
                            size_t headLookahead = 0, bool twoThreads = false) {
  ResponseReader reader;
  ResultTable table;
  int batches = 0;
  RowStreamReader stream(
      reader,
      [&](const ResultTable& batch) {
        if (batches++ == 0) {
          for (const ResultColumn& c : batch.Columns()) table.AddColumn(c);
        }
        EXPECT_EQ(batch.ColumnCount(), table.ColumnCount());
        for (size_t r = 0; r < batch.RowCount(); ++r) {
          table.BeginRow();
          for (size_t c = 0; c < batch.ColumnCount(); ++c) {
            if (!batch.IsNull(r, c)) table.SetCell(c, batch.Text(r, c));
          }
          table.PostRow();
        }
      },
      headLookahead);
  if (twoThreads) stream.ReadOnTwoThreads();
  for (const std::string_view piece : test::CutAt(text, cuts)) stream.Feed(piece);
  stream.Finish();
  EXPECT_GE(batches, 1);
  EXPECT_EQ(stream.RowsRead(), table.RowCount());
  return Dump(reader, table);
}

std::vector<std::string> Texts() {
  const std::string odd = Cell("?column?", false, "1") + Cell("a b", false, "2") +
                          Cell("a_b", false, "3") + Cell("名 称", false, "4");
  return {
      Response({{"id", 3, 4}, {"title", 1, 20}, {"price", 6, 8}},
               {Cell("id", false, "7") + Cell("title", false, "名称 &amp; &lt;b&gt;") +
                    Cell("price", false, "1.5"),
                Cell("id", false, "-2") + Cell("title", true, "null") + Cell("price", true, "null"),
                Cell("ID", false, "3") + Cell("title", false, "") + Cell("zzz", false, "9")}),
      Response({{"?column?", 3, 4}, {"a b", 3, 4}, {"a_b", 3, 4}, {"名 称", 3, 4}}, {odd, odd}),
      // What looks like a row start inside a value (only a broken writer puts it there).
      Response({{"id", 3, 4}, {"t", 1, 40}},
               {Cell("id", false, "1") + Cell("t", false, "a<RECORD>b"),
                Cell("id", false, "2") + Cell("t", false, "<RECORD><id VALUE=\"9\">")}),
      Response({{"a", 3, 4}}, {}),
      "  \r\n<PACKAGE><VERIFYCODE>5</VERIFYCODE><ERRORCODE>-2</ERRORCODE><ERRORINFO>bad"
      "</ERRORINFO></PACKAGE>",
      // Rows in another letter case: read at the end, as a whole.
      "<PACKAGE><ERRORCODE>0</ERRORCODE><STRUCT><FIELD><NAME>a</NAME><TYPE>3</TYPE></FIELD>"
      "</STRUCT><record><a VALUE=\"1\"></a></record><record><a VALUE=\"2\"></a></record>",
      // A last row whose tags never close.
      Response({{"a", 3, 4}}, {Cell("a", false, "1")}).substr(0, 1200) + "<a VALUE=\"x",
  };
}

TEST(RowStreamReader, EveryCutReadsAsTheWholeText) {
  for (const std::string& text : Texts()) {
    const std::string whole = WholeReading(text);
    SCOPED_TRACE(whole);
    for (size_t cut = 0; cut <= text.size(); ++cut)
      ASSERT_EQ(StreamedReading(text, {cut}), whole) << "cut at " << cut;
    for (const size_t piece : {1, 7})
      EXPECT_EQ(StreamedReading(text, test::CutsEvery(text.size(), piece)), whole)
          << "pieces of " << piece;
  }
}

// Rows read in segments on two threads, the segments cut wherever a row start has
// come: a segment whose last tag runs into the next row start (a value holding a
// row start tag) is read again in order with the rest.
TEST(RowStreamReader, EveryCutReadsAsTheWholeTextOnTwoThreads) {
  for (const std::string& text : Texts()) {
    const std::string whole = WholeReading(text);
    SCOPED_TRACE(whole);
    for (size_t cut = 0; cut <= text.size(); cut += 13)
      ASSERT_EQ(StreamedReading(text, {cut}, 0, true), whole) << "cut at " << cut;
    for (const size_t piece : {1, 7, 64})
      EXPECT_EQ(StreamedReading(text, test::CutsEvery(text.size(), piece), 0, true), whole)
          << "pieces of " << piece;
  }
}

// A head that is not well-formed can read differently once more text has come: a
// stray quote before the first row start finds its closing quote only after it, so
// the first "<RECORD>" is no row start for the whole reading. Read after the
// lookahead, it reads as the whole text wherever it is cut.
TEST(RowStreamReader, AHeadThatDependsOnTheTextAfterTheFirstRowWaitsForIt) {
  const std::string text =
      "<PACKAGE><VERIFYCODE>6</VERIFYCODE><ERRORCODE>0</ERRORCODE><STRUCT><FIELD><NAME>id"
      "</NAME><TYPE>3</TYPE></FIELD></STRUCT=\"FALSE\" VALUE=\"0\" ></id>\r\n<t ISNULL=\"FALSE\""
      "<id ISNULL=\"FALSE& VALUE=<RECORD>\"0\" <RECORD>></t>  VALUE=\"v&lt;0\" ></t>\r\n"
      "</RECORD>\r\n<RECORD>\r\n<id ISNULL=\"FALSE\" VALUE=\"1\" ></id>\r\n</RECORD>\r\n"
      "</PACKAGE>";
  const std::string whole = WholeReading(text);
  const size_t firstRow = text.find("<RECORD>");
  ResponseReader early;
  ASSERT_NE(early.ReadHead(std::string_view(text).substr(0, firstRow + 8)), early.ReadHead(text))
      << "the text no longer shows the case";
  for (size_t cut = 0; cut <= text.size(); ++cut)
    ASSERT_EQ(StreamedReading(text, {cut}, RowStreamReader::kHeadLookahead), whole) << cut;
}

TEST(RowStreamReader, RowsGoOutWhileTheTextArrivesAndOnlyTheTailIsKept) {
  std::vector<std::string> rows;
  for (int i = 0; i < 6000; ++i) rows.push_back(Cell("id", false, std::to_string(i)));
  const std::string text = Response({{"id", 3, 4}}, rows);
  ResponseReader reader;
  size_t delivered = 0;
  RowStreamReader stream(reader, [&](const ResultTable& batch) { delivered += batch.RowCount(); });
  const size_t half = text.size() / 2;
  const std::string_view firstHalf = std::string_view(text).substr(0, half);
  for (const std::string_view piece : test::CutAt(firstHalf, test::CutsEvery(half, 4096)))
    stream.Feed(piece);
  // Half the text gave about half the rows, before the end is known.
  ASSERT_GT(half, RowStreamReader::kHeadLookahead * 2);
  EXPECT_GT(delivered, 2500u);
  EXPECT_EQ(reader.Rec().errorCode, 0);
  stream.Feed(text.substr(half));
  stream.Finish();
  EXPECT_EQ(delivered, 6000u);
  EXPECT_EQ(reader.Rec().RecordCount(), 0u);
}

}  // namespace
}  // namespace scr
