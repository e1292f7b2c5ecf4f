#pragma once
// Package bodies: the zlib format (RFC 1950) at the level of a setting (auto
// below). Whole buffers are compressed with libdeflate, which is faster than zlib
// at the same level (buffers of a few KiB with a reused zlib stream, which starts
// faster; buffers of a MiB and more on two cores: at auto's level with ISA-L
// through SegmentedDeflater, at other levels as ZlibCodec.cpp says). Large bodies
// are inflated with ISA-L, small ones with libdeflate, into a buffer sized from
// the input; when that is too small the body is streamed through zlib so that
// memory grows with the output and stops at the limit.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "protocol/CompressLevel.h"

namespace scr {

// A decompressed package larger than this is refused as a failed decompression.
inline constexpr size_t kDefaultInflateLimit = size_t{256} << 20;

// What auto chooses, for the shortest time from the first byte compressed to the
// last inflated on a 1 Gbit/s link (measurements in docs/performance.md): bodies up
// to kStoredInput in stored blocks (sending the few hundred bytes saved takes less
// time than compressing them); bodies from a MiB, and smaller ones whose strings
// do not repeat (HuffmanCodingSuffices: the hexadecimal of file data), with
// ISA-L's level 1, the fastest coder here on both kinds of text; other bodies at
// level 1 with libdeflate, whose bodies are about a fifth larger than the default
// level's and take half the time.
inline constexpr size_t kStoredInput = 2048;
inline constexpr int kAutoLevel = 1;
// Bodies up to this size are compressed by a reused zlib stream.
inline constexpr size_t kSmallInput = 4096;

// How one body is coded: a level of zlib's scale, with ISA-L (fast) or else
// zlib and libdeflate.
struct BodyCoding {
  int level = 6;
  bool fast = false;
  bool operator==(const BodyCoding&) const = default;
};
BodyCoding ChooseCoding(std::string_view data, CompressLevel setting);

// The two bytes in front of a zlib stream so coded: a 32 KiB window and the class
// of the level.
std::string ZlibHeader(BodyCoding coding);

// zlib-format stream of data, coded as ChooseCoding says.
std::string ZlibCompress(std::string_view data, CompressLevel setting = {});
// True when data is large (kSampledInput) and a sample of it shows that string
// matching gains nothing over Huffman coding alone (the hexadecimal of compressed
// or random file data): libdeflate's and zlib's matching is slowest on such text,
// ISA-L's is not.
inline constexpr size_t kSampledInput = size_t{256} << 10;
bool HuffmanCodingSuffices(std::string_view data);
// The same with zlib itself (for comparison and for callers that need zlib's bytes).
std::string ZlibCompressWithZlib(std::string_view data);

// Decompresses one zlib-format stream into out (replacing its content). False for
// a damaged or truncated stream, an empty input, or an output above limit. Bytes
// after the end of the stream are ignored.
bool ZlibDecompress(std::string_view data, std::string& out, size_t limit = kDefaultInflateLimit);
// The same, handing the text to take while it is held, for callers that convert it
// rather than keep it (no copy of its own). take is not called on a failure.
bool ZlibDecompressTo(std::string_view data, const std::function<void(std::string_view)>& take,
                      size_t limit = kDefaultInflateLimit);

// Sum of the unsigned values of the bytes, kept in a signed 32-bit integer that
// wraps on overflow.
int32_t ByteSum(std::string_view data);

}  // namespace scr
