#pragma once
// Package bodies: the zlib format (RFC 1950) at the default level (text that repeats
// no strings, such as the hexadecimal of random file data, with Huffman coding
// alone, which makes it no larger and takes a quarter of the time). Whole buffers are
// compressed with libdeflate, which is faster than zlib at the same level (buffers
// of a few KiB with a reused zlib stream, which starts faster; buffers of a MiB
// and more on two cores, see ZlibCodec.cpp); a body
// whose decompressed size is not known is inflated with libdeflate into a buffer
// sized from the input and, when that is too small, streamed through zlib so that
// memory grows with the output and stops at the limit.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace scr {

// A decompressed package larger than this is refused as a failed decompression.
inline constexpr size_t kDefaultInflateLimit = size_t{256} << 20;

// zlib-format stream of data at the default level (zlib's level -1, which is 6).
std::string ZlibCompress(std::string_view data);
// True when data is large (kSampledInput) and a sample of it shows that string
// matching gains nothing over Huffman coding alone; ZlibCompress then codes it so.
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
