// Inflating a body piece by piece as it arrives: every coding the service may
// choose, pieces of any size, and the failures of a whole-buffer inflate.
#include "protocol/StreamInflater.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace scr {
namespace {

// Markup with repeats and a random part, so that every level makes other blocks.
std::string Text(size_t n) {
  std::mt19937 rng(7);
  std::string text;
  for (int i = 0; text.size() < n; ++i) {
    text += "<RECORD><id ISNULL=\"FALSE\" VALUE=\"" + std::to_string(i) + "\" ></id><note VALUE=\"";
    for (int k = 0; k < 20; ++k) text += static_cast<char>('a' + rng() % 26);
    text += "\" ></note></RECORD>\r\n";
  }
  text.resize(n);
  return text;
}

struct Inflated {
  bool fed = true;
  bool finished = false;
  std::string text;
};

Inflated InflateInPieces(std::string_view body, size_t piece, size_t limit = kDefaultInflateLimit) {
  Inflated result;
  StreamInflater inflater([&](std::string_view t) { result.text.append(t); }, limit);
  for (size_t pos = 0; pos < body.size(); pos += piece)
    result.fed = inflater.Feed(body.substr(pos, piece)) && result.fed;
  result.finished = inflater.Finish();
  return result;
}

TEST(StreamInflater, EverySettingInAnyPiecesGivesTheText) {
  const std::string text = Text(size_t{3} << 20);
  std::vector<CompressLevel> settings = {CompressLevel()};
  for (int level = 0; level <= 9; ++level) settings.push_back(CompressLevel::Fixed(level));
  for (const CompressLevel setting : settings) {
    const std::string body = ZlibCompress(text, setting);
    for (const size_t piece : {size_t{1} << 30, size_t{524288}, size_t{4093}}) {
      SCOPED_TRACE(testing::Message() << "level " << setting.Text() << ", pieces of " << piece);
      const Inflated got = InflateInPieces(body, piece);
      EXPECT_TRUE(got.fed);
      EXPECT_TRUE(got.finished);
      EXPECT_TRUE(got.text == text);
    }
  }
  // Byte by byte, on a small body: the header and the Adler-32 arrive in pieces too.
  const std::string small = Text(3000);
  const Inflated bytes = InflateInPieces(ZlibCompress(small, CompressLevel::Fixed(6)), 1);
  EXPECT_TRUE(bytes.finished);
  EXPECT_EQ(bytes.text, small);
}

TEST(StreamInflater, FailuresOfTheStream) {
  const std::string text = Text(100000);
  const std::string body = ZlibCompress(text, CompressLevel::Fixed(6));
  std::string damaged = body;
  damaged[damaged.size() / 2] ^= 0x55;
  std::string badSum = body;
  badSum.back() ^= 1;
  std::string badCheckBits = body;
  badCheckBits[1] ^= 1;
  // The header of a stream that needs a preset dictionary (its check bits right).
  const std::string presetDictionary = "\x78\x20" + body.substr(2);
  struct Case {
    const char* name;
    std::string body;
    size_t limit;
    bool finished;
  };
  const std::vector<Case> cases = {
      {"empty", "", kDefaultInflateLimit, false},
      {"not zlib", "hello, this is plain text", kDefaultInflateLimit, false},
      {"truncated", body.substr(0, body.size() - 10), kDefaultInflateLimit, false},
      {"damaged", damaged, kDefaultInflateLimit, false},
      {"wrong Adler-32", badSum, kDefaultInflateLimit, false},
      {"header check bits", badCheckBits, kDefaultInflateLimit, false},
      {"preset dictionary", presetDictionary, kDefaultInflateLimit, false},
      {"no Adler-32", body.substr(0, body.size() - 4), kDefaultInflateLimit, false},
      {"one byte over the limit", body, text.size() - 1, false},
      {"exactly the limit", body, text.size(), true},
      {"bytes after the end", body + "trailing bytes", kDefaultInflateLimit, true},
  };
  for (const Case& c : cases) {
    for (const size_t piece : {size_t{1} << 20, size_t{100}}) {
      SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << piece);
      const Inflated got = InflateInPieces(c.body, piece, c.limit);
      EXPECT_EQ(got.finished, c.finished);
      if (c.finished) {
        EXPECT_TRUE(got.text == text);
      }
      EXPECT_LE(got.text.size(), c.limit);
    }
  }
}

}  // namespace
}  // namespace scr
