/*
 * Checks SegmentedDeflater, which turns a head, a run of segments and a last piece into one zlib
 * body. The Deflate helper takes each buffer from SpareBuffer, puts a 7-byte gap of '#' before the
 * segment and passes 7 to Add, so the gap never reaches the text. Finish then adds head and last
 * around the segments. Bodies are inflated both by stock zlib uncompress and by ZlibDecompress,
 * for the default setting and for fixed levels 0 to 9. Coding shows which level was chosen.
 */
#include "protocol/SegmentedDeflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace scr {
namespace {

// Rows of recordset text, and the hexadecimal of random bytes.
std::string RowsText(size_t n, int first) {
  std::string text;
  // Whole records are added until the size reaches n, so the text may overshoot n by up to one
  // record. i * 7919 % 1000 varies the names from row to row.
  for (int i = first; text.size() < n; ++i) {
    text += "      <RECORD>\r\n        <ID ISNULL=\"FALSE\" VALUE=\"" + std::to_string(i) +
            "\" ></ID>\r\n        <NAME ISNULL=\"FALSE\" VALUE=\"item " +
            std::to_string(i * 7919 % 1000) + "\" ></NAME>\r\n      </RECORD>\r\n";
  }
  return text;
}

std::string RandomHex(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string text(n, '0');
  for (char& c : text) c = "0123456789ABCDEF"[rng() % 16];
  return text;
}

std::string InflatedByZlib(const std::string& body, size_t textSize) {
  // One spare byte, so a body that inflates to more than the text gives a size that compares
  // unequal instead of fitting exactly. Any result other than Z_OK returns a marker that can never
  // equal the text.
  std::string out(textSize + 1, '\0');
  uLongf size = static_cast<uLongf>(out.size());
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                 reinterpret_cast<const Bytef*>(body.data()), body.size()) != Z_OK)
    return "<not inflated>";
  out.resize(size);
  return out;
}

// 256 << 10 is 262144 bytes per segment.
constexpr size_t kSegment = 256 << 10;

// Feeds head, segments and last through a deflater; returns the body and the text
// it stands for.
std::string Deflate(SegmentedDeflater& deflater, const std::vector<std::string>& segments,
                    const std::string& head, const std::string& last, std::string& text) {
  text = head;
  for (const std::string& segment : segments) {
    // Every segment comes behind a gap that is not part of the text.
    std::string buffer = deflater.SpareBuffer();
    // assign replaces whatever the spare buffer held with exactly the 7-byte gap.
    buffer.assign(7, '#');
    buffer += segment;
    text += segment;
    deflater.Add(std::move(buffer), 7);
  }
  text += last;
  return deflater.Finish(head, last);
}

TEST(SegmentedDeflater, EverySettingInflatesWithStockZlibToTheText) {
  const std::string head = "<PACKAGE AFFECTEDCOUNT=\"0\">\r\n    <RECORDCOUNT>\r\n";
  struct Body {
    const char* name;
    std::vector<std::string> segments;
    std::string last;
  };
  const std::vector<Body> bodies = {
      {"rows",
       {RowsText(kSegment, 0), RowsText(kSegment, 5000), RowsText(kSegment, 9000)},
       RowsText(1000, 20000)},
      {"hex", {RandomHex(kSegment, 1), RandomHex(kSegment, 2)}, RandomHex(333, 3)},
      {"one segment, empty last", {RowsText(kSegment, 0)}, ""},
  };
  // The default setting plus Fixed(0) through Fixed(9), eleven settings in all.
  std::vector<CompressLevel> settings = {CompressLevel()};
  for (int level = 0; level <= 9; ++level) settings.push_back(CompressLevel::Fixed(level));
  for (const Body& b : bodies) {
    for (const CompressLevel setting : settings) {
      SCOPED_TRACE(std::string(b.name) + ", setting " + setting.Text());
      SegmentedDeflater deflater(setting, kSegment);
      std::string text;
      const std::string body = Deflate(deflater, b.segments, head, b.last, text);
      ASSERT_FALSE(body.empty());
      EXPECT_TRUE(InflatedByZlib(body, text.size()) == text);
      // SegmentCount must equal the number of Add calls.
      EXPECT_EQ(deflater.SegmentCount(), b.segments.size());
      std::string ours;
      ASSERT_TRUE(ZlibDecompress(body, ours));
      EXPECT_TRUE(ours == text);
      // Level 0 only stores, so the size bound applies from level 1 on: the body must be under two
      // thirds of the text.
      if (setting.Level() >= 1) {
        EXPECT_LT(body.size(), text.size() * 2 / 3);
      }
    }
  }
}

TEST(SegmentedDeflater, AutoChoosesTheCodingFromTheFirstSegment) {
  SegmentedDeflater rows(CompressLevel(), kSegment);
  std::string text;
  Deflate(rows, {RowsText(kSegment, 0)}, "h", "t", text);
  // With the default setting, both the row text and random hex report kAutoLevel with the flag
  // set. A fixed setting reports its own level with the flag clear.
  EXPECT_EQ(rows.Coding(), (BodyCoding{kAutoLevel, true}));

  SegmentedDeflater hex(CompressLevel(), kSegment);
  Deflate(hex, {RandomHex(kSegment, 4)}, "h", "t", text);
  EXPECT_EQ(hex.Coding(), (BodyCoding{kAutoLevel, true}));

  SegmentedDeflater fixed(CompressLevel::Fixed(4), kSegment);
  Deflate(fixed, {RandomHex(kSegment, 4)}, "h", "t", text);
  EXPECT_EQ(fixed.Coding(), (BodyCoding{4, false}));
}

TEST(SegmentedDeflater, WithoutSegmentsTheBodyIsTheOrdinaryOne) {
  SegmentedDeflater deflater(CompressLevel(), kSegment);
  const std::string head = "<PACKAGE>\r\n";
  const std::string last = RowsText(4000, 0) + "  </PACKAGE>";
  // With no Add calls, Finish must give exactly what ZlibCompress gives for head + last.
  EXPECT_EQ(deflater.Finish(head, last), ZlibCompress(head + last));
}

}  // namespace
}  // namespace scr
