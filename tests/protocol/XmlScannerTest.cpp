/*
 * Tests a pull-style XML scanner that yields one event per Next call, with the current tag's name,
 * text and attributes. Dump flattens the events into one line each, so the table-driven cases can
 * compare whole outputs. The cases cover entity decoding on and off, lenient handling of broken
 * markup as text, and skipped comments, doctype and CDATA. The other tests cover case-insensitive
 * attribute lookup, undecoded values that view the input, and a large recordset.
 */
#include "protocol/XmlScanner.h"

#include <gtest/gtest.h>

#include <string>

namespace scr {
namespace {

// One line per event: S name {a=v}..., E name, X name (empty tag), D (declaration), C text.
std::string Dump(std::string_view text, bool decode = true) {
  // Name, Text and attribute values are views, some pointing into text itself, so they are copied
  // into std::string before the next call.
  XmlScanner s(text, decode);
  std::string out;
  // Next returns End once input is exhausted and the loop stops there, so the End case in the
  // switch is never reached.
  for (auto e = s.Next(); e != XmlScanner::Event::End; e = s.Next()) {
    switch (e) {
      case XmlScanner::Event::Declaration:
        out += "D";
        break;
      case XmlScanner::Event::StartTag:
        out += "S " + std::string(s.Name());
        break;
      case XmlScanner::Event::EmptyTag:
        out += "X " + std::string(s.Name());
        break;
      case XmlScanner::Event::EndTag:
        out += "E " + std::string(s.Name());
        break;
      case XmlScanner::Event::Content:
        out += "C " + std::string(s.Text());
        break;
      case XmlScanner::Event::End:
        break;
    }
    // Attributes are appended after every event, which is how the declaration's version and
    // encoding appear on its D line.
    for (const auto& a : s.Attributes()) {
      out += " {" + std::string(a.name) + "=" + std::string(a.value) + "}";
    }
    out += "\n";
  }
  return out;
}

struct ScanCase {
  const char* name;
  const char* input;
  const char* events;
  // Entity decoding is on unless a case turns it off.
  bool decode = true;
};

class XmlScannerCases : public ::testing::TestWithParam<ScanCase> {};

TEST_P(XmlScannerCases, ReportsEvents) {
  // The input is streamed on failure so a failing case can be identified beyond its name.
  EXPECT_EQ(Dump(GetParam().input, GetParam().decode), GetParam().events) << GetParam().input;
}

// Content is trimmed and whitespace-only content is dropped ("x y" in Basic). A '<' that cannot
// start a tag, an unclosed tag and unknown references all stay as text.
const ScanCase kCases[] = {
    {"Basic", "<a>\r\n  x y \r\n</a>", "S a\nC x y\nE a\n"},
    {"Declaration", "<?xml version=\"1.0\" encoding=\"GBK\"?><p/>",
     "D {version=1.0} {encoding=GBK}\nX p\n"},
    {"AttributesInOrder", "<f  b=\"2\" a='1' c=3>", "S f {b=2} {a=1} {c=3}\n"},
    {"EmptyTagForms", "<a/><b x=\"1\"/><c x=1/>", "X a\nX b {x=1}\nX c {x=1}\n"},
    {"WhitespaceOnlyContentSkipped", "<a> \r\n\t </a>", "S a\nE a\n"},
    {"EntitiesDecoded", "<a v=\"&lt;&gt;&amp;&quot;&apos;&#65;&#x4e2d;\">&lt;b&gt; &amp;amp;</a>",
     "S a {v=<>&\"'A\xE4\xB8\xAD}\nC <b> &amp;\nE a\n"},
    {"EntitiesRawWhenOff", "<a v=\"&lt;\">&lt;</a>", "S a {v=&lt;}\nC &lt;\nE a\n", false},
    {"UnknownReferencesKept", "<a>&l&t; &nbsp; &#xZZ; & x</a>",
     "S a\nC &l&t; &nbsp; &#xZZ; & x\nE a\n"},
    {"UnescapedLessThanIsText", "<s>a < b and 1<2</s>", "S s\nC a < b and 1<2\nE s\n"},
    {"UnescapedGreaterThanInValue", "<c VALUE=\"a>b\" >", "S c {VALUE=a>b}\n"},
    {"StrayQuoteInValue", "<c ISNULL=\"FALSE\" VALUE=\"say \"hi there\"\" ></c>",
     "S c {ISNULL=FALSE} {VALUE=say \"hi there\"}\nE c\n"},
    {"QuoteThenAttribute", "<c A=\"x\" B=\"y\">", "S c {A=x} {B=y}\n"},
    {"AttributeWithoutValue", "<order id ISNULL=\"TRUE\">", "S order {id=} {ISNULL=TRUE}\n"},
    {"CommentsAndDoctypeSkipped", "<!DOCTYPE x><!-- <a> --><b>t<!-- c -->u</b>",
     "S b\nC t\nC u\nE b\n"},
    {"CdataNotDecoded", "<a><![CDATA[ <x>&lt; ]]></a>", "S a\nC <x>&lt;\nE a\n"},
    {"UnclosedTagIsText", "<a>x <b c=\"1", "S a\nC x <b c=\"1\n"},
    {"TagWithLessThanInsideIsText", "<a>p<q r <b>", "S a\nC p<q r\nS b\n"},
    {"EndTagTrimmed", "<a></ a ></a>", "S a\nE a\nE a\n"},
    {"ContentBeforeTagsAndAtEnd", "lead<a/>tail", "C lead\nX a\nC tail\n"},
    {"MultiByteNames", "<\xE5\x90\x8D VALUE=\"\xE5\x80\xBC\">",
     "S \xE5\x90\x8D {VALUE=\xE5\x80\xBC}\n"},
    {"LoneLessThanAtEnd", "x<", "C x<\n"},
};

// The name generator uses each case's name, so names must be unique and valid test identifiers.
INSTANTIATE_TEST_SUITE_P(Scanner, XmlScannerCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// FindAttribute and AttributeValue ignore case, while FindAttributeExact does not. AttributeValue
// gives an empty view for a missing name.
TEST(XmlScanner, FindsAttributesIgnoringCase) {
  XmlScanner s("<f Docid=\"7\" crccode=\"9\">");
  ASSERT_EQ(s.Next(), XmlScanner::Event::StartTag);
  ASSERT_NE(s.FindAttribute("DOCID"), nullptr);
  EXPECT_EQ(s.FindAttribute("docid")->value, "7");
  EXPECT_EQ(s.FindAttributeExact("docid"), nullptr);
  EXPECT_EQ(s.AttributeValue("CRCCODE"), "9");
  EXPECT_EQ(s.AttributeValue("missing"), "");
}

TEST(XmlScanner, ValuesPointIntoTheTextWhenNothingIsDecoded) {
  const std::string text = "<r><c VALUE=\"plain\"/><c VALUE=\"a&amp;b\"/></r>";
  XmlScanner s(text);
  // Two calls step past <r> to the first <c>.
  s.Next();
  s.Next();
  const std::string_view plain = s.AttributeValue("VALUE");
  // Both pointer bounds show the plain value is a view into text, not a copy.
  EXPECT_GE(plain.data(), text.data());
  EXPECT_LT(plain.data(), text.data() + text.size());
  s.Next();
  // A value holding a reference is still decoded ("a&amp;b" becomes "a&b").
  EXPECT_EQ(s.AttributeValue("VALUE"), "a&b");
}

// Twenty thousand records are scanned. The sum 0 + ... + 19999 = 199990000 shows every ID value
// arrived exactly once.
TEST(XmlScanner, LargeRecordsetScansCompletely) {
  std::string text = "<recordset>";
  for (int i = 0; i < 20000; ++i) {
    text += "<RECORD><ID ISNULL=\"FALSE\" VALUE=\"" + std::to_string(i) + "\" ></ID></RECORD>\r\n";
  }
  text += "</recordset>";
  XmlScanner s(text);
  int values = 0;
  long sum = 0;
  for (auto e = s.Next(); e != XmlScanner::Event::End; e = s.Next()) {
    if (e == XmlScanner::Event::StartTag && s.Name() == "ID") {
      ++values;
      sum += std::stol(std::string(s.AttributeValue("VALUE")));
    }
  }
  EXPECT_EQ(values, 20000);
  EXPECT_EQ(sum, 20000L * 19999 / 2);
}

}  // namespace
}  // namespace scr
