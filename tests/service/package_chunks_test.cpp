// The chunks of a file sent in follow-up packages: how many, how large, and what
// happens to the file when the series ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "protocol/RequestParser.h"
#include "service/ChunkedFile.h"

namespace scr {
namespace {

namespace fs = std::filesystem;

// Each test process gets its own temporary folder, named after its process id, and the folder is
// removed with everything in it after every test.
class ChunkedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("scr_chunks_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Writes size bytes to one fixed file, replacing any earlier one, and keeps the bytes in
  // content_ for comparison; byte i is (i * 7919) % 251, so byte 0 is zero and byte 1 is 138,
  // which puts NUL and high byte values into the file.
  fs::path Write(uint64_t size) {
    const fs::path file = folder_ / "package.dat";
    std::string bytes(size, '\0');
    for (uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) % 251);
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    content_ = std::move(bytes);
    return file;
  }

  fs::path folder_;
  std::string content_;
};

// Hex text doubles the byte count, so each expected chunk size is twice the number of its bytes.
struct SizeCase {
  uint64_t size;
  std::vector<size_t> hexSizes;  // of each chunk, in order
};

TEST_F(ChunkedFileTest, CutsWholeChunksThenTheRemainder) {
  constexpr uint64_t kChunk = ChunkedFile::kChunkSize;
  // An empty file yields no chunk at all; 2 * kChunk + 5 bytes give two full chunks and a 5-byte
  // remainder, which is sent as 10 hex digits.
  const SizeCase cases[] = {
      {0, {}},
      {1, {2}},
      {kChunk - 1, {2 * (kChunk - 1)}},
      {kChunk, {2 * kChunk}},
      {kChunk + 1, {2 * kChunk, 2}},
      {2 * kChunk + 5, {2 * kChunk, 2 * kChunk, 10}},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.size);
    ChunkedFile chunks;
    ASSERT_TRUE(chunks.Open(Write(c.size), false));
    EXPECT_EQ(chunks.Size(), c.size);
    EXPECT_EQ(chunks.FullChunks(), c.size / kChunk);
    EXPECT_EQ(chunks.Remainder(), c.size % kChunk);
    std::string bytes;
    std::vector<size_t> sizes;
    while (chunks.HasMore()) {
      std::string hex;
      ASSERT_TRUE(chunks.ReadNextHex(hex));
      // Only uppercase hex digits may appear.
      EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
      sizes.push_back(hex.size());
      bytes += RequestParser::DecodeHex(hex);
    }
    EXPECT_EQ(sizes, c.hexSizes);
    EXPECT_EQ(bytes, content_);
    // Once the series is done, a further read fails and leaves its output empty.
    std::string more;
    EXPECT_FALSE(chunks.ReadNextHex(more));
    EXPECT_TRUE(more.empty());
  }
}

TEST_F(ChunkedFileTest, APackageFileGoesWhenTheSeriesEndsADocumentStays) {
  const fs::path file = Write(10);
  {
    ChunkedFile document;
    ASSERT_TRUE(document.Open(file, false));
    document.Close();
    EXPECT_TRUE(fs::exists(file));
  }
  {
    ChunkedFile package;
    ASSERT_TRUE(package.Open(file, true));
    EXPECT_TRUE(fs::exists(file));
  }  // the destructor ends the series too
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(ChunkedFileTest, OpeningAnotherFileEndsThePreviousSeries) {
  const fs::path first = Write(10);
  const fs::path second = folder_ / "second.dat";
  fs::copy_file(first, second);
  ChunkedFile chunks;
  ASSERT_TRUE(chunks.Open(first, true));
  // Opening a second file while the first series is still open ends that series, so the first
  // package file is deleted while the new series still has chunks to send.
  ASSERT_TRUE(chunks.Open(second, true));
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(chunks.HasMore());
}

TEST_F(ChunkedFileTest, AMissingFileOrAShortReadEndsTheSeries) {
  ChunkedFile chunks;
  std::string error;
  EXPECT_FALSE(chunks.Open(folder_ / "none.dat", true, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(chunks.HasMore());

  const fs::path file = Write(ChunkedFile::kChunkSize + 3);
  ASSERT_TRUE(chunks.Open(file, true));
  // Cutting the file to 100 bytes after Open makes the first full-chunk read come up short; that
  // read fails with an error about the shortfall, ends the series and deletes the package file.
  fs::resize_file(file, 100);
  std::string hex;
  EXPECT_FALSE(chunks.ReadNextHex(hex, &error));
  EXPECT_NE(error.find("shorter"), std::string::npos) << error;
  EXPECT_FALSE(chunks.HasMore());
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace scr
