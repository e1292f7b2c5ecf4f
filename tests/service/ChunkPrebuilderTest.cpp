#include "service/ChunkPrebuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scr {
namespace {

std::string FileBytes(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 10) % 26);
  return bytes;
}

// The bytes arrive in pieces of any size; every whole chunk but the first is built
// from exactly its bytes, the first and an unfinished last one are left to the file.
TEST(ChunkPrebuilder, BuildsTheWholeChunksAfterTheFirstFromTheirBytes) {
  struct Case {
    size_t fileSize;
    size_t piece;
  };
  const size_t chunk = 100;
  for (const Case& c : {Case{450, 1}, Case{450, 37}, Case{450, 450}, Case{400, 100}, Case{99, 7}}) {
    SCOPED_TRACE(std::to_string(c.fileSize) + " in pieces of " + std::to_string(c.piece));
    const std::string file = FileBytes(c.fileSize);
    ChunkPrebuilder builder(chunk, 16,
                            [](std::string_view bytes) { return "<" + std::string(bytes) + ">"; });
    for (size_t at = 0; at < file.size(); at += c.piece)
      builder.Append(std::string_view(file).substr(at, c.piece));
    for (uint64_t k = 0; k * chunk < c.fileSize + chunk; ++k) {
      const std::optional<std::string> body = builder.Take(k);
      const bool built = k > 0 && (k + 1) * chunk <= c.fileSize;
      ASSERT_EQ(body.has_value(), built) << k;
      if (built) {
        EXPECT_EQ(*body, "<" + file.substr(k * chunk, chunk) + ">");
      }
      EXPECT_FALSE(builder.Take(k).has_value()) << "handed out twice: " << k;
    }
  }
}

TEST(ChunkPrebuilder, BuildsNoMoreThanMayWaitAndLeavesTheRestToTheFile) {
  ChunkPrebuilder builder(10, 3, [](std::string_view bytes) { return std::string(bytes); });
  builder.Append(FileBytes(100));  // chunks 1 to 9 could be built; 3 may wait
  std::vector<uint64_t> built;
  for (uint64_t k = 0; k < 10; ++k)
    if (builder.Take(k)) built.push_back(k);
  EXPECT_EQ(built, (std::vector<uint64_t>{1, 2, 3}));
}

TEST(ChunkPrebuilder, FailedBuildIsLeftToTheFileAndEndingEarlyDropsTheRest) {
  ChunkPrebuilder builder(10, 16, [](std::string_view bytes) -> std::string {
    if (bytes.front() == 'k') throw std::runtime_error("no memory");
    return std::string(bytes);
  });
  builder.Append(std::string(10, 'a') + std::string(10, 'k') + std::string(10, 'b') +
                 std::string(1000, 'c'));
  EXPECT_FALSE(builder.Take(1).has_value());
  EXPECT_EQ(builder.Take(2).value_or(""), std::string(10, 'b'));
  // The builder goes with chunks still queued or built.
}

}  // namespace
}  // namespace scr
