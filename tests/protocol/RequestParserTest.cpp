/*
 * Checks that RequestParser turns the client's tagged request text into a TRequest. It covers the
 * operation code, the verify code, the decoded SQL statements, the handshake factor and local id,
 * file facts, record data and bound parameters. Requests are built by Package in the client's
 * indented CRLF layout, and each one is parsed by a fresh parser. The cases pin down entity and
 * token decoding, splitting at "@@", loose matching of operation names against exact matching of
 * attribute and type names, and broken input that still yields the fields read before the break.
 */
#include "protocol/RequestParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scr {
namespace {

// A request as the client writes it.
std::string Package(const std::string& operation, const std::string& sql,
                    const std::string& extra = "") {
  // The SQL and the verify code sit on their own indented lines, so the expectations below show
  // the parser trims that padding: "        select ... &lt; 3" comes back as "select ... < 3", and
  // "    42" comes back as "42". Any extra elements go after sqlstr and before the closing package
  // tag.
  return "<package>\r\n  <packageversion>V10</packageversion>\r\n  <operation>" + operation +
         "</operation>\r\n    <VERIFYCODE>\r\n    42\r\n    </VERIFYCODE>\r\n    <sqlstr>\r\n"
         "        " +
         sql + "\r\n    </sqlstr>\r\n" + extra + "</package>\r\n";
}

TRequest Parse(const std::string& text) {
  // A new parser per call, so no state can carry from one case into the next.
  return RequestParser().Parse(text);
}

TEST(RequestParser, ReadsTheClientsLayout) {
  const TRequest r = Parse(Package("SELECT", "select * from t where a &lt; 3"));
  EXPECT_TRUE(r.packageFlag);
  EXPECT_EQ(r.operation, kOpSelect);
  EXPECT_EQ(r.verifyCode, "42");
  EXPECT_EQ(r.statements, std::vector<std::string>{"select * from t where a < 3"});
}

TEST(RequestParser, OperationNames) {
  struct Case {
    const char* name;
    Operation expected;
  };
  // Operation names match regardless of case and surrounding spaces. An unknown or empty name
  // yields kOpInsert, the same code given when the operation element is missing altogether.
  const Case cases[] = {{"SELECT_PRD", kOpSelectPrd},
                        {" select_package ", kOpSelectPackage},
                        {"param_update", kOpParamUpdate},
                        {"NO_SUCH_THING", kOpInsert},
                        {"", kOpInsert},
                        {"DISCONNECT", kOpDisconnect}};
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(Package(c.name, "x")).operation, c.expected) << c.name;
  }
  EXPECT_EQ(Parse("<package><sqlstr>delete from t</sqlstr></package>").operation, kOpInsert);
  // Round trip over every code from 0 to kOperationCount - 1: each name that OperationName gives
  // must map back to the same code.
  for (int code = 0; code < kOperationCount; ++code) {
    Operation op;
    ASSERT_TRUE(OperationFromName(OperationName(code), op));
    EXPECT_EQ(op, code);
  }
}

TEST(RequestParser, StatementTokensAndReferences) {
  // The split tokens &l&t;, &g&t; and &q&u; decode to <, > and " alongside the standard
  // references. "&amp;lt;" decodes once, to "&lt;", and is not taken further to "<".
  const TRequest r = Parse(Package("SELECT", "a &l&t; b &lt; c &g&t; d &gt; &q&u;e&q&u; &amp;lt;"));
  EXPECT_EQ(r.statements, std::vector<std::string>{"a < b < c > d > \"e\" &lt;"});
}

TEST(RequestParser, SplitAtDoubleAt) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  };
  // The expectations fix these rules. Items before the last are trimmed, but the last keeps one
  // leading space (" c", " true"). A text that opens with "@@" is not split at all. In "a@@@@b"
  // the second "@@" stays in the next item, and a trailing "@@" gives an empty last item.
  const Case cases[] = {
      {"one", {"one"}},
      {"  a @@ b @@ c  ", {"a", "b", " c"}},
      {"inst @@ user @@  pw  @@ true", {"inst", "user", "pw", " true"}},
      {"a@@", {"a", ""}},
      {"@@a@@b", {"@@a@@b"}},
      {"", {""}},
      {"a@@@@b", {"a", "@@b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RequestParser::SplitStatements(c.text), c.items) << c.text;
  }
}

TEST(RequestParser, Shakehand) {
  struct Case {
    const char* sql;
    bool read;
    double factor;
  };
  // The factor is read from the trimmed SQL text, and a leading '+' is allowed. Trailing junk,
  // letters or an empty text leave transferFactorRead false and the factor 0.
  const Case cases[] = {{"0", true, 0},    {" 2.5 ", true, 2.5}, {"+1", true, 1},
                        {"abc", false, 0}, {"1.5x", false, 0},   {"", false, 0}};
  for (const auto& c : cases) {
    const TRequest r = Parse(Package("SHAKEHAND", c.sql,
                                     "    <LOCALID>\r\n   host-1\r\n"
                                     "    </LOCALID>\r\n"));
    EXPECT_EQ(r.transferFactorRead, c.read) << c.sql;
    EXPECT_EQ(r.transferFactor, c.factor) << c.sql;
    EXPECT_EQ(r.localId, "host-1");
  }
  // LOCALID is kept only after the operation said SHAKEHAND.
  EXPECT_EQ(
      Parse("<package><LOCALID>h</LOCALID><operation>SHAKEHAND</operation></package>").localId, "");
  // A LOCALID under any other operation is dropped as well.
  EXPECT_EQ(Parse(Package("DISCONNECT", "", "<LOCALID>h</LOCALID>")).localId, "");
  // A SELECT carries no factor.
  EXPECT_FALSE(Parse(Package("SELECT", "1")).transferFactorRead);
}

TEST(RequestParser, FileInfoAndRecordData) {
  // crccode 8589934593 is 2^33 + 1, wider than 32 bits, and filesize 5000000000 needs 64 bits.
  // recorddata yields its attribute's value whatever that attribute is called.
  const std::string text =
      "<package>\r\n  <operation>FILE_SEND_FINISH</operation>\r\n"
      "    <fileinfo  filename=\"a/b.txt\" crccode=\"8589934593\" filesize=\"5000000000\" "
      "createdir=\"true\" docid=\"D1\" loadmode=\"2\" verno=\"3\">\r\n    </fileinfo>\r\n"
      "    <recorddata  whatever=\"0AFF\">\r\n    </recorddata>\r\n</package>";
  const TRequest r = Parse(text);
  EXPECT_EQ(r.operation, kOpFileSendFinish);
  EXPECT_EQ(r.fileName, "a/b.txt");
  EXPECT_EQ(r.crcCode, 1u);  // low 32 bits of 2^33 + 1
  EXPECT_EQ(r.fileSize, 5000000000);
  EXPECT_TRUE(r.createFolders);
  EXPECT_EQ(r.docId, "D1");
  EXPECT_EQ(r.loadMode, 2);
  EXPECT_EQ(r.versionText, "3");
  EXPECT_EQ(r.recordData, "0AFF");

  // Here a loadmode that is not a number gives 0, a createdir of "yes" does not set createFolders,
  // and a self-closing recorddata yields an empty string.
  const TRequest odd =
      Parse("<FILEINFO FileName=\"x\" loadmode=\"two\" createdir=\"yes\"></FILEINFO><recorddata/>");
  EXPECT_EQ(odd.fileName, "") << "attribute names are exact";
  EXPECT_EQ(odd.loadMode, 0);
  EXPECT_FALSE(odd.createFolders);
  EXPECT_EQ(odd.recordData, "");
}

TEST(RequestParser, Parameters) {
  // The C++ escapes leave "\\13;\\10;" in the text, which decodes to CR LF. buf "0aFFzz12" yields
  // only 0A FF, so the pairs after "zz" are lost. bindata "ABC" yields only AB, losing the odd
  // last digit. binsize "n" gives 0.
  const std::string text =
      "<package><operation>PARAM_INSERT</operation><sqlstr>insert into t values (:a, :b)</sqlstr>"
      "<params dest=\"T1\">"
      "<param paramName=\"a\" datatype=\"ftInteger\" value=\"5\"></param>"
      "<param paramName=\"b\" isnull=\"TRUE\" value=\"x\" datatype=\"ftString\"></param>"
      "<param paramName=\"c\" value=\"x\" isnull=\"true\"></param>"
      "<param paramName=\"d\" value=\"l1\\\\13;\\\\10;l2\" datatype=\"ftMemo\"></param>"
      "<param paramName=\"e\" buf=\"0aFFzz12\" bindata=\"ABC\" binsize=\"n\" "
      "datatype=\"ftblob\"></param>"
      "<param paramName=\"f\" value=\"1\"/>"
      "</params></package>";
  const TRequest r = Parse(text);
  EXPECT_EQ(r.params.dest, "T1");
  ASSERT_EQ(r.params.Count(), 5u) << "the empty-element param adds nothing";
  EXPECT_EQ(r.params.Item(0).datatype, 3);
  EXPECT_EQ(r.params.Item(0).value, "5");
  EXPECT_TRUE(r.params.Item(1).isnull);
  EXPECT_FALSE(r.params.Item(1).value.has_value()) << "isnull before value: a null";
  EXPECT_TRUE(r.params.Item(2).isnull);
  // Datatype names match exactly: "ftInteger" gives 3 and "ftMemo" gives 16, while "ftblob" gives
  // 0.
  EXPECT_EQ(r.params.Item(2).value, "x") << "isnull after value: the value stays";
  EXPECT_EQ(r.params.Item(3).value, "l1\r\nl2");
  EXPECT_EQ(r.params.Item(3).datatype, 16);
  EXPECT_EQ(r.params.Item(4).buf, "\x0A\xFF");
  EXPECT_EQ(r.params.Item(4).bindata, "\xAB");
  EXPECT_EQ(r.params.Item(4).binsize, 0);
  EXPECT_EQ(r.params.Item(4).datatype, 0) << "type names are exact";
  // Find matches the name regardless of case, so "D" finds the parameter "d". "f" came from a
  // self-closing param, so it was never added.
  ASSERT_NE(r.params.Find("D"), nullptr);
  EXPECT_EQ(r.params.Find("D")->paramName, "d");
  EXPECT_EQ(r.params.Find("f"), nullptr);
}

TEST(RequestParser, BrokenPackagesGiveWhatWasRead) {
  // The statement is cut off inside the sqlstr content. Operation and verify code, read before the
  // break, are kept, and the statement is either missing or still begins with the text that did
  // arrive.
  const TRequest r = Parse(
      "<package><operation>DELETE</operation><VERIFYCODE>9</VERIFYCODE>"
      "<sqlstr>delete from t where a<b");
  EXPECT_EQ(r.operation, kOpDelete);
  EXPECT_EQ(r.verifyCode, "9");
  EXPECT_TRUE(r.statements.empty() || r.statements.front().find("delete") == 0);
  EXPECT_EQ(Parse("").operation, kOpInsert);
  EXPECT_EQ(Parse("garbage <<<>>> &&&").operation, kOpInsert);
}

}  // namespace
}  // namespace scr
