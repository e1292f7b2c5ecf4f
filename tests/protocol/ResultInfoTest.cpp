/*
 * Checks TResultInfo, which builds the compressed reply package, and RecordSetWriter, which adds
 * recordset lines to it. Each test fills fields and then calls BuildFull for a first package,
 * which has FILEINFO and filedata, or BuildChunk for a follow-up package. Wire inflates the body
 * with ZlibDecompress and Text turns the GB18030 wire text into UTF-8, so the results can be
 * compared as exact strings. Head reproduces the fixed header layout. kSysTime ends packages that
 * carry no added lines, while packages with lines end right after them.
 */
#include "protocol/ResultInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/TextCodec.h"
#include "protocol/RecordSetWriter.h"
#include "protocol/XmlScanner.h"
#include "protocol/ZlibCodec.h"

namespace scr {
namespace {

// The time handed to every build; it shows up inside SYS_TIME.
const char* kTime = "2024-01-02 03:04:05";

std::string Wire(const TResultInfo& info) {
  std::string text;
  // The EXPECT sits in the helper, so a body that fails to inflate marks the test failed; the
  // helper still returns whatever text it got.
  EXPECT_TRUE(ZlibDecompress(info.Body(), text));
  return text;
}

std::string Text(const TResultInfo& info) {
  return Gb18030ToUtf8(Wire(info));
}

std::string Head(const std::string& verify, const std::string& result, int code,
                 const std::string& info, int64_t affected) {
  // The affected count is written twice, once as an attribute of PACKAGE and once as its own
  // element.
  const std::string a = std::to_string(affected);
  return "<PACKAGE AFFECTEDCOUNT=\"" + a + "\">\r\n    <VERIFYCODE>\r\n    " + verify +
         "\r\n    </VERIFYCODE>\r\n    <RESULTCODE>\r\n      " + result +
         "\r\n    </RESULTCODE>\r\n    <ERRORCODE>\r\n      " + std::to_string(code) +
         "\r\n    </ERRORCODE>\r\n    <ERRORINFO>\r\n      " + info +
         "\r\n    </ERRORINFO>\r\n    <AFFECTEDCOUNT>\r\n      " + a +
         "\r\n    </AFFECTEDCOUNT>\r\n";
}

const std::string kSysTime = "    <SYS_TIME>\r\n      2024-01-02 03:04:05\r\n    </SYS_TIME>\r\n";

TEST(ResultInfo, FirstPackageWithoutLines) {
  TResultInfo info;
  info.verifyCode = "7";
  info.resultCode = "SUCCESS";
  info.affectedCount = 3;
  info.BuildFull(kTime);
  EXPECT_TRUE(info.Built());
  // Empty file facts are still written in full: docid "", filesize 0, crccode 0, extname "", with
  // a space before the closing '>'.
  EXPECT_EQ(Text(info), Head("7", "SUCCESS", 0, "", 3) +
                            "    <FILEINFO docid=\"\" filesize=\"0\" crccode=\"0\" extname=\"\" "
                            ">\r\n    </FILEINFO>\r\n<filedata data=\"\">\r\n</filedata>\r\n" +
                            kSysTime + "  </PACKAGE>");
}

TEST(ResultInfo, FirstPackageWithFileFactsAndEscapedTexts) {
  TResultInfo info;
  info.verifyCode = "12";
  info.resultCode = "FAIL";
  info.errorCode = -2;
  info.errorInfo = "near \"<x>\" & 表";
  info.docId = "D\"1";
  info.fileSize = 5000000000;
  info.crcCode = 4294967295u;
  info.extName = ".txt";
  info.fileData = "0AFF";
  info.BuildFull(kTime);
  // In element text, < > & are escaped but quotes stay as they are. In an attribute, the quote in
  // docId becomes &quot;. fileSize needs 64 bits, and crcCode 4294967295 prints as an unsigned
  // number.
  EXPECT_EQ(Text(info), Head("12", "FAIL", -2, "near \"&lt;x&gt;\" &amp; 表", 0) +
                            "    <FILEINFO docid=\"D&quot;1\" filesize=\"5000000000\" "
                            "crccode=\"4294967295\" extname=\".txt\" >\r\n    </FILEINFO>\r\n"
                            "<filedata data=\"0AFF\">\r\n</filedata>\r\n" +
                            kSysTime + "  </PACKAGE>");
  // The wire text is GB18030.
  EXPECT_NE(Wire(info).find("\xB1\xED"), std::string::npos);
}

TEST(ResultInfo, FollowUpPackages) {
  struct Case {
    std::string fileData, recordData, middle;
  };
  // BuildChunk writes no FILEINFO. It writes filedata and then recorddata, each only when its data
  // is non-empty.
  const Case cases[] = {
      {"", "", ""},
      {"AB", "", "<filedata data=\"AB\">\r\n</filedata>\r\n"},
      {"", "CD", "<recorddata data=\"CD\">\r\n</recorddata>\r\n"},
      {"AB", "CD",
       "<filedata data=\"AB\">\r\n</filedata>\r\n<recorddata data=\"CD\">\r\n"
       "</recorddata>\r\n"},
  };
  for (const auto& c : cases) {
    TResultInfo info;
    info.resultCode = "SUCCESS";
    info.fileData = c.fileData;
    info.recordData = c.recordData;
    info.BuildChunk(kTime);
    EXPECT_EQ(Text(info), Head("", "SUCCESS", 0, "", 0) + c.middle + kSysTime + "  </PACKAGE>");
  }
}

TEST(ResultInfo, PackagedRecordSetLines) {
  TResultInfo info;
  info.resultCode = "SUCCESS";
  info.recordDataSize = 4096;
  // A recordset holding only a RECORDCOUNT of 25, with no STRUCT or RECORD lines. Because lines
  // are present, recordinfo with recorddatasize closes the package and SYS_TIME is left out.
  info.AddPackagedRecordSet(25);
  info.BuildFull(kTime);
  const std::string text = Text(info);
  const std::string tail =
      "</filedata>\r\n    <recordset>\r\n    <RECORDCOUNT>\r\n    25\r\n    </RECORDCOUNT>\r\n"
      "    </recordset>\r\n<recordinfo recorddatasize=\"4096\">\r\n</recordinfo>\r\n  </PACKAGE>";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(text.find("SYS_TIME"), std::string::npos);
}

TEST(ResultInfo, TakingTheBodyClearsItAndBuildingDropsTheLines) {
  TResultInfo info;
  // BuildFull consumes the added lines, so HasLines is false afterwards. TakeBody moves the body
  // out, leaving Body empty, while Built stays true.
  info.AddLine("    <x>");
  info.BuildFull(kTime);
  EXPECT_FALSE(info.HasLines());
  const std::string body = info.TakeBody();
  EXPECT_FALSE(body.empty());
  EXPECT_TRUE(info.Body().empty());
  EXPECT_TRUE(info.Built());
}

TEST(ResultInfo, LongHeadStillBuilds) {
  TResultInfo info;
  // A head far longer than any line still builds whole. The 24 characters checked are "    <line>"
  // (10), CRLF (2) and "  </PACKAGE>" (12), so the line sits right before the closing tag.
  info.errorInfo = std::string(10000, 'e');
  info.AddLine("    <line>");
  info.BuildFull(kTime);
  const std::string text = Text(info);
  EXPECT_NE(text.find(std::string(10000, 'e')), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 24), "    <line>\r\n  </PACKAGE>");
}

TEST(ResultInfo, BuildsFromManyThreads) {
  std::vector<std::thread> threads;
  std::vector<std::string> texts(4);
  for (int t = 0; t < 4; ++t) {
    // Four threads each build 50 packages at the same time. Each thread writes only its own slot
    // of texts, and each final text must hold that thread's own 1000-character run.
    threads.emplace_back([t, &texts] {
      for (int i = 0; i < 50; ++i) {
        TResultInfo info;
        info.verifyCode = std::to_string(t);
        info.AddLine("    " + std::string(1000, static_cast<char>('a' + t)));
        info.BuildFull(kTime);
        texts[t] = Text(info);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_NE(texts[t].find(std::string(1000, static_cast<char>('a' + t))), std::string::npos);
  }
}

TEST(RecordSetWriter, WritesStructAndRows) {
  TResultInfo info;
  info.resultCode = "SUCCESS";
  RecordSetWriter w(info);
  // Three columns with their type and size, then two rows with one value per column, given in
  // column order. Finish closes the recordset, and RECORDCOUNT counts the rows, which here gives
  // 2.
  w.AddColumn("ID", 3, 4);
  w.AddColumn("NOTE", 1, 21);
  w.AddColumn("WHEN", 11, 8);
  w.BeginRow();
  w.AddValue(false, "1");
  w.AddValue(true, "");
  // Type 11 loses the fraction: ".123" is dropped, leaving "2024-05-06 07:08:09".
  w.AddValue(false, "2024-05-06 07:08:09.123");
  w.EndRow();
  w.BeginRow();
  w.AddValue(false, "2");
  // The split tokens decode to < and > and are then escaped again as &lt; and &gt;. The quotes and
  // & are escaped too, and 中 passes through unchanged.
  w.AddValue(false, "a&l&t;b&g&t; \"q\" & 中");
  w.AddValue(true, "");
  w.EndRow();
  w.Finish();
  info.BuildFull(kTime);
  auto field = [](const char* name, int type, int size, const char* isnull) {
    return std::string("        <FIELD>\r\n          <NAME>\r\n          ") + name +
           "\r\n          </NAME>\r\n          <TYPE>\r\n          " + std::to_string(type) +
           "\r\n          </TYPE>\r\n          <SIZE>\r\n          " + std::to_string(size) +
           "\r\n          </SIZE>\r\n          <ISNULL>\r\n          " + isnull +
           "\r\n          </ISNULL>\r\n        </FIELD>\r\n";
  };
  // A null value is written as ISNULL="TRUE", followed by two spaces and VALUE="null".
  const std::string expected =
      "</filedata>\r\n    <recordset>\r\n    <RECORDCOUNT>\r\n    2\r\n    </RECORDCOUNT>\r\n"
      "      <STRUCT>\r\n" +
      field("ID", 3, 4, "FALSE") + field("NOTE", 1, 21, "TRUE") + field("WHEN", 11, 8, "FALSE") +
      "      </STRUCT>\r\n"
      "      <RECORD>\r\n"
      "        <ID ISNULL=\"FALSE\" VALUE=\"1\" ></ID>\r\n"
      "        <NOTE ISNULL=\"TRUE\"  VALUE=\"null\" ></NOTE>\r\n"
      "        <WHEN ISNULL=\"FALSE\" VALUE=\"2024-05-06 07:08:09\" ></WHEN>\r\n"
      "      </RECORD>\r\n"
      "      <RECORD>\r\n"
      "        <ID ISNULL=\"FALSE\" VALUE=\"2\" ></ID>\r\n"
      "        <NOTE ISNULL=\"FALSE\" VALUE=\"a&lt;b&gt; &quot;q&quot; &amp; 中\" ></NOTE>\r\n"
      "        <WHEN ISNULL=\"TRUE\"  VALUE=\"null\" ></WHEN>\r\n"
      "      </RECORD>\r\n"
      "    </recordset>\r\n  </PACKAGE>";
  const std::string text = Text(info);
  ASSERT_NE(text.find("</filedata>"), std::string::npos);
  EXPECT_EQ(text.substr(text.find("</filedata>")), expected);
}

TEST(RecordSetWriter, NoRowsWritesNothing) {
  TResultInfo info;
  RecordSetWriter w(info);
  w.AddColumn("ID", 3, 4);
  // With no rows, Finish adds no lines, so the package keeps its SYS_TIME ending.
  w.Finish();
  EXPECT_FALSE(info.HasLines());
  info.BuildFull(kTime);
  EXPECT_NE(Text(info).find("<SYS_TIME>"), std::string::npos);
}

// Values that hold markup, and columns whose names are no tag names, come back
// whole through the scanner when rows are matched to columns by position.
TEST(RecordSetWriter, ValuesAndOddColumnNamesSurviveTheScanner) {
  // Names with spaces, a quote, a '>', an empty name, a leading digit, Chinese text and a
  // duplicate "id". Values hold markup, entities and quotes.
  const std::vector<std::string> names = {"order id", "a\"b",  "x>y", "",
                                          "1st",      "名 称", "id",  "id"};
  const std::vector<std::string> values = {"<tag attr=\"v\">", "a & b", "&amp;", "q\"", "1",
                                           "中文 \"引号\"",    "x",     "y"};
  TResultInfo info;
  RecordSetWriter w(info);
  for (const auto& n : names) w.AddColumn(n, 1, 10);
  w.BeginRow();
  for (const auto& v : values) w.AddValue(false, v);
  w.EndRow();
  w.Finish();
  info.BuildFull(kTime);
  const std::string text = Text(info);
  XmlScanner s(text);
  std::vector<std::string> structNames, rowValues;
  bool inRecord = false;
  int fields = 0;
  std::string current;
  // current holds the latest start tag, so content is taken only while inside NAME. Every start
  // tag after RECORD is a column element, and its VALUE attribute is collected in order.
  for (auto e = s.Next(); e != XmlScanner::Event::End; e = s.Next()) {
    if (e == XmlScanner::Event::StartTag) {
      current = s.Name();
      if (s.Name() == "FIELD") ++fields;
      if (s.Name() == "RECORD") {
        inRecord = true;
      } else if (inRecord) {
        rowValues.emplace_back(s.AttributeValue("VALUE"));
      }
    } else if (e == XmlScanner::Event::Content && current == "NAME") {
      structNames.emplace_back(s.Text());
    }
  }
  EXPECT_EQ(rowValues, values);
  // Every column has its FIELD; the empty name is not reported as content.
  EXPECT_EQ(fields, static_cast<int>(names.size()));
  // The empty name gives no content event, so one fewer name is collected than there are columns.
  EXPECT_EQ(structNames.size(), names.size() - 1);
}

struct ValueCase {
  int type;
  bool isNull;
  const char* text;
  const char* expected;
};

TEST(RecordSetWriter, ValueTextRules) {
  // Rules shown by the cases. A null always gives "null". Empty text stays empty for types 1, 9,
  // 11 and 32 but gives "null" for 3 and 6. Tokens decode for 1 and 16 but not for 3. Type 9 keeps
  // the date part. Type 10 keeps the time, drops the fraction and adds ":00" when seconds are
  // missing. Type 11 drops the zone, adds midnight to a bare date and keeps text it cannot read.
  // Type 5 gives "True" or "False", and type 12 gives the bytes as uppercase hex.
  const ValueCase cases[] = {
      {3, true, "", "null"},
      {9, true, "", "null"},
      {1, false, "", ""},
      {9, false, "", ""},
      {11, false, "", ""},
      {32, false, "", ""},
      {3, false, "", "null"},
      {6, false, "", "null"},
      {1, false, "a&l&t;b&g&t;c", "a<b>c"},
      {16, false, "&l&t;&l&t;", "<<"},
      {3, false, "&l&t;", "&l&t;"},
      {9, false, "2024-02-29", "2024-02-29"},
      {9, false, "2024-02-29 13:14:15", "2024-02-29"},
      {10, false, "13:14:15.250", "13:14:15"},
      {10, false, "2024-02-29T13:14:15", "13:14:15"},
      {10, false, "13:14", "13:14:00"},
      {11, false, "2024-02-29T13:14:15+02", "2024-02-29 13:14:15"},
      {11, false, "2024-02-29", "2024-02-29 00:00:00"},
      {11, false, "garbage", "garbage"},
      {5, false, "t", "True"},
      {5, false, "0", "False"},
      {5, false, "True", "True"},
      {6, false, "1.5", "1.5"},
      {12, false, "\x01\xAB", "01AB"},
  };
  for (const auto& c : cases) {
    std::string out;
    RecordSetWriter::AppendValueText(out, c.type, c.isNull, c.text);
    EXPECT_EQ(out, c.expected) << "type " << c.type << " text " << c.text;
  }
}

}  // namespace
}  // namespace scr
