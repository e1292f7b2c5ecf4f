// GB18030 text converted piece by piece must read as the whole text converted at
// once, wherever the pieces are cut.
#include "common/Gb18030PieceDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TextCodec.h"
#include "tests/support/Pieces.h"

namespace scr {
namespace {

std::string Decode(std::string_view gb, const std::vector<size_t>& cuts) {
  std::string out;
  Gb18030PieceDecoder decoder([&](std::string_view utf8) { out.append(utf8); });
  for (const std::string_view piece : test::CutAt(gb, cuts)) decoder.Feed(piece);
  decoder.Finish();
  return out;
}

TEST(Gb18030PieceDecoder, EveryCutReadsAsTheWholeText) {
  // Two-byte characters (one with an ASCII second byte: "丂" is 81 40), four-byte
  // ones (outside the BMP and inside it), markup and digits next to them.
  const std::string utf8 =
      "<NAME VALUE=\"名称 丂@ 𠀀€ 9中1\" ></NAME>\r\n<x a=\"😀2\"/>中文abc丂丂丂7𠀀𠀀";
  const std::string gb = Utf8ToGb18030(utf8);
  ASSERT_EQ(Gb18030ToUtf8(gb), utf8);
  for (size_t a = 0; a <= gb.size(); ++a) {
    ASSERT_EQ(Decode(gb, {a}), utf8) << "cut at " << a;
    for (size_t b = a; b <= gb.size() && b <= a + 5; ++b)
      ASSERT_EQ(Decode(gb, {a, b}), utf8) << "cuts at " << a << ", " << b;
  }
  EXPECT_EQ(Decode(gb, test::CutsEvery(gb.size(), 1)), utf8);
}

TEST(Gb18030PieceDecoder, UnfinishedAndInvalidBytesAsTheWholeConversion) {
  for (const std::string& gb : {std::string("abc\x81"), std::string("ab\x81\x30\x81"),
                                std::string("a\x81<b>\xFF\xFF"), std::string("\x81\x30x\x81\x30"),
                                std::string("\xFF"
                                            "2\r\x81\x40")}) {
    const std::string whole = Gb18030ToUtf8(gb);
    for (size_t cut = 0; cut <= gb.size(); ++cut) EXPECT_EQ(Decode(gb, {cut}), whole) << cut;
  }
}

}  // namespace
}  // namespace scr
