// Byte-exact request texts: blanks for indentation, CR LF after every line.
#include "client/Package.h"

#include <gtest/gtest.h>

#include <string>

namespace scr {
namespace {

// Joins fixture lines with CR LF, one after the last line too.
std::string Lines(std::initializer_list<std::string_view> lines) {
  // Each line, the last one included, is followed by CR LF, so an empty list gives an empty string
  // and {"a", "b"} gives "a\r\nb\r\n".
  std::string out;
  for (auto line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

class PackageTest : public ::testing::Test {
 protected:
  // Runs before every test, so each expected text that carries a VERIFYCODE block shows "17" on
  // its own line with four blanks in front.
  void SetUp() override { pkg.SetVerifyCode("17"); }
  TPackage pkg;
};

TEST_F(PackageTest, SelectEscapesAngleBrackets) {
  // The operation line is indented two blanks, the VERIFYCODE lines four and the SQL line eight,
  // and only the angle brackets of the SQL are replaced by references.
  EXPECT_EQ(
      pkg.BuildSql("SELECT", "select * from t where a<1 and b>2"),
      Lines({"<package>", "  <packageversion>V10</packageversion>",
             "  <operation>SELECT</operation>", "    <VERIFYCODE>", "    17", "    </VERIFYCODE>",
             "    <sqlstr>", "        select * from t where a&lt;1 and b&gt;2", "    </sqlstr>",
             "</package>"}));
}

TEST_F(PackageTest, AmpersandIsWrittenAsReferenceSoLiteralEntitiesSurvive) {
  // The service decodes references in the text block: "&lt;" typed by the user must
  // arrive as "&lt;", not as "<".
  EXPECT_EQ(TPackage::EscapeSql("select '&lt;' || 'a&b' from t"),
            "select '&amp;lt;' || 'a&amp;b' from t");
  // Double quotes, CR LF and "@@" come through EscapeSql unchanged, so in this text only &, < and
  // > are rewritten.
  EXPECT_EQ(TPackage::EscapeSql("\"q\"\r\n @@ x"), "\"q\"\r\n @@ x");
}

TEST_F(PackageTest, MultiLineSqlStaysMultiLineWithOnlyTheFirstLineIndented) {
  // Only the first SQL line gets the eight blanks; the text after the embedded CR LF starts at
  // column zero, so the inner line break becomes a line of the package as it stands.
  EXPECT_EQ(
      pkg.BuildSql("INSERT", "update t\r\nset a=1"),
      Lines({"<package>", "  <packageversion>V10</packageversion>",
             "  <operation>INSERT</operation>", "    <VERIFYCODE>", "    17", "    </VERIFYCODE>",
             "    <sqlstr>", "        update t", "set a=1", "    </sqlstr>", "</package>"}));
}

TEST_F(PackageTest, InstanceListAndShakeHand) {
  // A single blank as SQL gives a line of nine blanks, eight of indentation plus the blank itself,
  // so the SQL is not trimmed.
  EXPECT_EQ(
      pkg.BuildSql("INSTANCE_LIST", " "),
      Lines({"<package>", "  <packageversion>V10</packageversion>",
             "  <operation>INSTANCE_LIST</operation>", "    <VERIFYCODE>", "    17",
             "    </VERIFYCODE>", "    <sqlstr>", "         ", "    </sqlstr>", "</package>"}));
  // FloatText(0.0) yields "0" with no decimal point, which makes the handshake payload line "
  // 0".
  EXPECT_EQ(
      pkg.BuildSql("SHAKEHAND", TPackage::FloatText(0.0)),
      Lines({"<package>", "  <packageversion>V10</packageversion>",
             "  <operation>SHAKEHAND</operation>", "    <VERIFYCODE>", "    17",
             "    </VERIFYCODE>", "    <sqlstr>", "        0", "    </sqlstr>", "</package>"}));
}

TEST_F(PackageTest, OpenInstanceWithEmptyPassword) {
  // The items are joined with " @@ " and followed by " @@ true"; an empty password leaves two
  // blanks between the separators, as in "sa @@  @@ true".
  EXPECT_EQ(pkg.BuildOpenInstance("OPEN_INSTANCE", "db1", "sa", ""),
            Lines({"<package>", "  <packageversion>V10</packageversion>",
                   "  <operation>OPEN_INSTANCE</operation>", "    <VERIFYCODE>", "    17",
                   "    </VERIFYCODE>", "    <sqlstr>", "        db1 @@ sa @@  @@ true",
                   "    </sqlstr>", "</package>"}));
  // Escaping applies to every item.
  EXPECT_NE(pkg.BuildOpenInstance("OPEN_INSTANCE", "d", "u", "p<&>").find("p&lt;&amp;&gt; @@ true"),
            std::string::npos);
}

TEST_F(PackageTest, DisconnectHasNoVerifyCodeAndAnEmptyLocalIdLine) {
  // The verify code set in SetUp does not appear here, and a LOCALID block follows the SQL block;
  // an empty local id still gives a line of eight blanks.
  EXPECT_EQ(pkg.BuildDisconnect("DISCONNECT", "0", ""),
            Lines({"<package>", "  <packageversion>V10</packageversion>",
                   "  <operation>DISCONNECT</operation>", "    <sqlstr>", "        0",
                   "    </sqlstr>", "    <LOCALID>", "        ", "    </LOCALID>", "</package>"}));
}

TEST_F(PackageTest, FileSendAttributesInOrderAndUnescaped) {
  // The file name goes into its attribute as given, quote and &<> included. The CRC 4294967295,
  // the largest 32-bit value, and the size 5000000000, beyond 32 bits, are both written in full
  // decimal, after two blanks following "fileinfo".
  EXPECT_EQ(pkg.BuildFileSend("FILE_SEND_BEGIN", "a\"b&<c>.txt", true, 0, "D1", 4294967295u,
                              5000000000ull),
            Lines({"<package>", "  <packageversion>V10</packageversion>",
                   "  <operation>FILE_SEND_BEGIN</operation>", "    <VERIFYCODE>", "    17",
                   "    </VERIFYCODE>",
                   "    <fileinfo  filename=\"a\"b&<c>.txt\" crccode=\"4294967295\" "
                   "filesize=\"5000000000\" createdir=\"true\" docid=\"D1\" loadmode=\"0\">",
                   "    </fileinfo>", "</package>"}));
}

TEST_F(PackageTest, FileDataCarriesTheBlockAsHex) {
  // Each byte becomes two uppercase hex digits, the zero byte too, so 00 AB 10 gives "00AB10";
  // this text has no createdir, docid or loadmode attributes.
  EXPECT_EQ(
      pkg.BuildFileData("FILE_SEND_DATA", "f.bin", std::string("\x00\xAB\x10", 3), 7, 3),
      Lines({"<package>", "  <packageversion>V10</packageversion>",
             "  <operation>FILE_SEND_DATA</operation>", "    <VERIFYCODE>", "    17",
             "    </VERIFYCODE>", "    <fileinfo  filename=\"f.bin\" crccode=\"7\" filesize=\"3\">",
             "    </fileinfo>", "    <recorddata  value=\"00AB10\">", "    </recorddata>",
             "</package>"}));
  // An empty block is written as "EMPTY()" rather than as an empty value.
  EXPECT_NE(pkg.BuildFileData("FILE_SEND_DATA", "f", "", 0, 0).find("value=\"EMPTY()\""),
            std::string::npos);
}

TEST_F(PackageTest, FileLoad) {
  // The load text writes crccode and filesize as "0", then docid, loadmode and verno.
  EXPECT_EQ(pkg.BuildFileLoad("FILE_LOAD_BEGIN", "DOC9", 2, 2, "DOC9"),
            Lines({"<package>", "  <packageversion>V10</packageversion>",
                   "  <operation>FILE_LOAD_BEGIN</operation>", "    <VERIFYCODE>", "    17",
                   "    </VERIFYCODE>",
                   "    <fileinfo  filename=\"DOC9\" crccode=\"0\" filesize=\"0\" docid=\"DOC9\" "
                   "loadmode=\"2\" verno=\"2\">",
                   "    </fileinfo>", "</package>"}));
}

TEST(PackageHelpers, BytesToHexBoolAndFloatText) {
  EXPECT_EQ(TPackage::BytesToHex(std::string("\x00\xAB\x10", 3)), "00AB10");
  EXPECT_EQ(TPackage::BytesToHex(""), "EMPTY()");
  EXPECT_EQ(TPackage::BoolText(true), "true");
  EXPECT_EQ(TPackage::BoolText(false), "false");
  EXPECT_EQ(TPackage::FloatText(0.0), "0");
  // 0.125 is only checked by parsing it back, so its exact digits are not fixed here, while 0.0
  // must print as "0".
  EXPECT_EQ(std::stod(TPackage::FloatText(0.125)), 0.125);
}

}  // namespace
}  // namespace scr
