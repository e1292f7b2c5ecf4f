#include "protocol/ZlibCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace scr {
namespace {

std::string Sample(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>("abcdefgh <>\"&0123456789\r\n"[rng() % 26]);
  return s;
}

// The text zlib itself makes of body, which checks the stream and its Adler-32.
std::string InflatedByZlib(const std::string& body, size_t textSize) {
  std::string out(textSize, '\0');
  uLongf size = static_cast<uLongf>(textSize);
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                 reinterpret_cast<const Bytef*>(body.data()), body.size()) != Z_OK)
    return "<not inflated>";
  out.resize(size);
  return out;
}

std::string RecordsetText(size_t n) {
  std::string text;
  for (int i = 0; text.size() < n; ++i) {
    text += "<ROW><ID ISNULL=\"FALSE\" VALUE=\"" + std::to_string(i) +
            "\"/><NAME ISNULL=\"FALSE\" VALUE=\"item " + std::to_string(i * 7919 % 1000) +
            "\"/></ROW>\r\n";
  }
  return text;
}

// Sizes on both sides of the small-buffer and the two-core thresholds; every body
// is also inflated by zlib itself, which checks the stream and its Adler-32.
TEST(ZlibCodec, RoundTripsThroughBothCompressors) {
  for (size_t n : {size_t{1}, size_t{1000}, size_t{4096}, size_t{4097}, (size_t{1} << 20) - 1,
                   size_t{1} << 20, (size_t{9} << 20) + 7}) {
    SCOPED_TRACE(n);
    const std::string text = Sample(n, static_cast<unsigned>(n));
    for (const std::string& body : {ZlibCompress(text), ZlibCompressWithZlib(text)}) {
      ASSERT_GE(body.size(), 6u);
      EXPECT_EQ(static_cast<unsigned char>(body[0]) & 0x0F, 8) << "zlib header, deflate";
      std::string out;
      ASSERT_TRUE(ZlibDecompress(body, out));
      EXPECT_EQ(out, text);
      EXPECT_EQ(InflatedByZlib(body, n), text);
    }
  }
}

std::string Hex(std::string_view bytes) {
  std::string hex;
  for (const char c : bytes) {
    hex += "0123456789ABCDEF"[static_cast<unsigned char>(c) >> 4];
    hex += "0123456789ABCDEF"[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

// File data travels as hexadecimal: random bytes (Huffman coding alone suffices)
// must come out no larger than zlib's default level makes them, and a repetitive
// document must still have its strings matched, on one core and on two.
TEST(ZlibCodec, HexadecimalPayloadsGetTheSmallerCoding) {
  std::mt19937 rng(7);
  for (const size_t n : {size_t{160} << 10, size_t{3} << 20}) {
    std::string random(n, '\0');
    for (auto& c : random) c = static_cast<char>(rng());
    std::string document;
    while (document.size() < n) document += "line " + std::to_string(document.size() % 977) + "\n";
    document.resize(n);
    for (const std::string* bytes : {&random, &document}) {
      SCOPED_TRACE(testing::Message() << n << (bytes == &random ? " random" : " document"));
      const std::string text = "<FILE>" + Hex(*bytes) + "</FILE>";
      EXPECT_EQ(HuffmanCodingSuffices(text), bytes == &random);
      const std::string body = ZlibCompress(text);
      if (bytes == &random) {
        EXPECT_LE(body.size(), ZlibCompressWithZlib(text).size());
      } else {
        // Huffman coding alone spends at least a bit on every byte.
        EXPECT_LT(body.size(), text.size() / 8) << "the strings were not matched";
      }
      EXPECT_EQ(InflatedByZlib(body, text.size()), text);
    }
  }
}

// Every setting makes one zlib stream that stock zlib inflates: stored blocks,
// each level and auto's ISA-L coding, from the small stream, one core and two.
TEST(ZlibCodec, EverySettingInflatesWithStockZlib) {
  std::mt19937 rng(5);
  std::string random(size_t{600} << 10, '\0');
  for (auto& c : random) c = static_cast<char>(rng());
  const std::pair<const char*, std::string> texts[] = {
      {"request", Sample(300, 1)},
      {"answer", Sample(3000, 2)},
      {"recordset", RecordsetText((size_t{3} << 19) + 5)},
      {"file hex, two cores", Hex(random)},
      {"file hex, one core", Hex(random.substr(0, size_t{300} << 10))},
  };
  std::vector<CompressLevel> settings = {CompressLevel()};
  for (int level = 0; level <= 9; ++level) settings.push_back(CompressLevel::Fixed(level));
  for (const auto& [name, text] : texts) {
    for (const CompressLevel setting : settings) {
      SCOPED_TRACE(testing::Message() << name << " at " << setting.Text());
      EXPECT_EQ(InflatedByZlib(ZlibCompress(text, setting), text.size()), text);
    }
  }
}

TEST(ZlibCodec, AutoChoosesTheCodingByTheBody) {
  std::mt19937 rng(9);
  std::string random(kSampledInput, '\0');
  for (auto& c : random) c = static_cast<char>(rng());
  const std::string recordset = RecordsetText(size_t{1} << 20);
  const struct {
    const char* name;
    std::string text;
    CompressLevel setting;
    BodyCoding coding;
  } cases[] = {
      {"short answer", Sample(kStoredInput, 1), {}, {0, false}},
      {"longer answer", Sample(kStoredInput + 1, 1), {}, {kAutoLevel, false}},
      {"recordset below a MiB", recordset.substr(0, recordset.size() / 2), {}, {kAutoLevel, false}},
      {"recordset from a MiB", recordset, {}, {kAutoLevel, true}},
      {"random file data", Hex(random), {}, {kAutoLevel, true}},
      {"a fixed level is kept", Hex(random), CompressLevel::Fixed(9), {9, false}},
      {"also for short bodies", Sample(10, 1), CompressLevel::Fixed(6), {6, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BodyCoding chosen = ChooseCoding(c.text, c.setting);
    EXPECT_EQ(chosen.level, c.coding.level);
    EXPECT_EQ(chosen.fast, c.coding.fast);
  }
}

TEST(ZlibCodec, RecordsetTextAndSmallBodiesKeepStringMatching) {
  EXPECT_FALSE(HuffmanCodingSuffices(RecordsetText(size_t{1} << 20)));
  std::string random(kSampledInput, '\0');
  std::mt19937 rng(3);
  for (auto& c : random) c = static_cast<char>(rng());
  EXPECT_TRUE(HuffmanCodingSuffices(random));
  random.pop_back();
  EXPECT_FALSE(HuffmanCodingSuffices(random)) << "below the sampled size";
}

TEST(ZlibCodec, LimitBoundsTheOutputOnBothPaths) {
  // Ten MiB of zeros compress over a thousandfold: the first guess is too small
  // and the streaming path takes over.
  const std::string zeros(size_t{10} << 20, '\0');
  const std::string body = ZlibCompress(zeros);
  std::string out;
  EXPECT_TRUE(ZlibDecompress(body, out, zeros.size()));
  EXPECT_EQ(out.size(), zeros.size());
  EXPECT_FALSE(ZlibDecompress(body, out, zeros.size() - 1));
  EXPECT_TRUE(out.empty());

  const std::string small = Sample(100, 1);
  const std::string smallBody = ZlibCompress(small);
  EXPECT_TRUE(ZlibDecompress(smallBody, out, 100));
  EXPECT_FALSE(ZlibDecompress(smallBody, out, 99));
}

// Small bodies and large ones, which go to different inflaters.
TEST(ZlibCodec, RefusesDamagedInput) {
  std::string out;
  EXPECT_FALSE(ZlibDecompress("", out));
  EXPECT_FALSE(ZlibDecompress("x", out));
  for (const size_t n : {size_t{5000}, size_t{600} << 10}) {
    SCOPED_TRACE(n);
    const std::string body = ZlibCompress(Sample(n, 2));
    ASSERT_TRUE(ZlibDecompress(body, out));
    EXPECT_FALSE(ZlibDecompress(std::string_view(body).substr(0, body.size() - 1), out));
    EXPECT_FALSE(ZlibDecompress(std::string_view(body).substr(0, body.size() / 2), out));
    std::string bad = body;
    bad[bad.size() - 1] ^= 1;  // Adler-32
    EXPECT_FALSE(ZlibDecompress(bad, out));
    bad = body;
    bad[1] = static_cast<char>(bad[1] ^ 0x20);  // a preset dictionary, and the check bits wrong
    EXPECT_FALSE(ZlibDecompress(bad, out));
    bad = body;
    bad[body.size() / 2] = static_cast<char>(bad[body.size() / 2] ^ 0x55);
    EXPECT_FALSE(ZlibDecompress(bad, out));
  }
  // A truncated stream whose output would exceed the first guess.
  const std::string big = ZlibCompress(std::string(size_t{4} << 20, 'a'));
  EXPECT_FALSE(ZlibDecompress(std::string_view(big).substr(0, big.size() - 8), out));
}

TEST(ZlibCodec, EmptyTextIsAValidStream) {
  std::string out = "x";
  EXPECT_TRUE(ZlibDecompress(ZlibCompress(""), out));
  EXPECT_TRUE(out.empty());
}

TEST(ZlibCodec, ByteSumWrapsLikeASigned32BitInteger) {
  EXPECT_EQ(ByteSum(""), 0);
  EXPECT_EQ(ByteSum("\x01\xFF"), 256);
  // 8421505 bytes of 0xFF add up to 2147483775, past the largest signed value.
  const std::string ff(8421505, '\xFF');
  EXPECT_EQ(ByteSum(ff), static_cast<int32_t>(2147483775u - 4294967296u));
  EXPECT_LT(ByteSum(ff), 0);
  // Past 2^32 the sum starts again from 0: 16843010 * 255 = 2^32 + 254.
  EXPECT_EQ(ByteSum(std::string(16843010, '\xFF')), 254);
  // Every length around the blocks the sum is taken in.
  for (size_t n = 0; n < 70; ++n) {
    std::string bytes(n, '\0');
    uint32_t expected = 0;
    for (size_t i = 0; i < n; ++i) {
      bytes[i] = static_cast<char>(i * 151 + 7);
      expected += static_cast<unsigned char>(bytes[i]);
    }
    EXPECT_EQ(ByteSum(bytes), static_cast<int32_t>(expected)) << n;
  }
}

}  // namespace
}  // namespace scr
