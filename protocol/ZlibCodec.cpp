#include "protocol/ZlibCodec.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "common/ObjectPool.h"
#include "protocol/SegmentedDeflater.h"
#include "protocol/WireCoding.h"

namespace scr {
namespace {

constexpr int kDefaultLevel = 6;  // what zlib's Z_DEFAULT_COMPRESSION stands for
constexpr int kLevels = 10;       // 0 (stored blocks) to 9

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Compressors cost more to make than the compressing of a small package, and hold
// several hundred KiB (656 KiB for libdeflate's at this level, 149 KiB for the zlib
// stream below), so they are lent from pools rather than kept per thread: the
// service builds one package at a time whatever its number of workers.
using CompressorPool = ObjectPool<libdeflate_compressor, CompressorDeleter>;
CompressorPool& Compressors(int level) {
  static std::array<CompressorPool, kLevels> pools = [] {
    return [&]<size_t... L>(std::index_sequence<L...>) {
      return std::array<CompressorPool, kLevels>{
          CompressorPool([] { return libdeflate_alloc_compressor(int(L)); })...};
    }
    (std::make_index_sequence<kLevels>());
  }();
  return pools[static_cast<size_t>(level)];
}

// The decompressor is small and kept per thread.
libdeflate_decompressor* ThreadDecompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(
      libdeflate_alloc_decompressor());
  return d.get();
}

// ISA-L's inflater reads large bodies fastest (bench/hex_body_coders_bench: a
// follow-up of file data in 1.4 to 1.8 ms of CPU per MiB of text, libdeflate 2.2
// to 2.5, zlib 4.3 to 5.0); its state (tens of KiB) is lent from a pool. Small
// bodies stay with libdeflate's per-thread decompressor, which costs nothing to
// set up.
constexpr size_t kIsalInflateInput = size_t{64} << 10;

ObjectPool<inflate_state>& InflateStates() {
  static ObjectPool<inflate_state> pool([] { return new inflate_state; });
  return pool;
}

// The level buffer of ISA-L's level 1 (a few hundred KiB), lent from a pool.
struct IsalLevelBuffer {
  uint8_t data[ISAL_DEF_LVL1_DEFAULT];
};
ObjectPool<IsalLevelBuffer>& IsalLevelBuffers() {
  static ObjectPool<IsalLevelBuffer> pool([] { return new IsalLevelBuffer; });
  return pool;
}

bool InflateWithZlib(std::string_view data, std::string& out, size_t limit) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  size_t inLeft = data.size();
  out.clear();
  size_t produced = 0;
  int rc = Z_OK;
  // One byte beyond the limit tells an output of exactly the limit from a larger one.
  const size_t cap = limit + 1;
  while (rc != Z_STREAM_END) {
    if (produced == out.size()) {
      if (out.size() >= cap) break;
      const size_t grow = std::max<size_t>(out.size(), size_t{64} << 10);
      out.resize(std::min(cap, out.size() + grow));
    }
    const uInt inChunk = static_cast<uInt>(std::min<size_t>(inLeft, 1u << 30));
    const uInt outChunk = static_cast<uInt>(std::min<size_t>(out.size() - produced, 1u << 30));
    zs.avail_in = inChunk;
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    zs.avail_out = outChunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    inLeft -= inChunk - zs.avail_in;
    produced += outChunk - zs.avail_out;
    if (rc == Z_BUF_ERROR && inLeft == 0 && zs.avail_in == 0) break;  // truncated
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
  }
  inflateEnd(&zs);
  out.resize(produced);
  if (rc != Z_STREAM_END || produced > limit) {
    out.clear();
    return false;
  }
  return true;
}

// Small packages (requests, short answers) are compressed by one reused zlib stream
// per thread: libdeflate clears large match tables on every call, which costs more
// than the compressing of a few hundred bytes. The smaller hash of memory level 5
// is cleared faster still and makes no difference at this size.
constexpr int kSmallMemLevel = 5;

struct DeflateStream {
  z_stream zs{};
  bool ready = false;
  int level = kDefaultLevel;
  DeflateStream() {
    ready = deflateInit2(&zs, kDefaultLevel, Z_DEFLATED, 15, kSmallMemLevel, Z_DEFAULT_STRATEGY) ==
            Z_OK;
  }
  ~DeflateStream() {
    if (ready) deflateEnd(&zs);
  }
  DeflateStream(const DeflateStream&) = delete;
  DeflateStream& operator=(const DeflateStream&) = delete;
};

ObjectPool<DeflateStream>& SmallStreams() {
  static ObjectPool<DeflateStream> pool([]() -> DeflateStream* {
    auto stream = std::make_unique<DeflateStream>();
    return stream->ready ? stream.release() : nullptr;
  });
  return pool;
}

bool CompressSmall(std::string_view data, int level, std::string& out) {
  const auto lease = SmallStreams().Take();
  DeflateStream& stream = *lease.get();
  if (deflateReset(&stream.zs) != Z_OK) return false;
  if (stream.level != level) {
    if (deflateParams(&stream.zs, level, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    stream.level = level;
  }
  out.resize(deflateBound(&stream.zs, static_cast<uLong>(data.size())));
  stream.zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.zs.avail_in = static_cast<uInt>(data.size());
  stream.zs.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.zs.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream.zs, Z_FINISH) != Z_STREAM_END) return false;
  out.resize(stream.zs.total_out);
  return true;
}

// Large bodies at a fixed level (auto's go to ISA-L, see ZlibCompress) are
// compressed on two cores: zlib compresses the first part on a thread of its own as raw deflate
// ending with a sync flush (byte-aligned, not the last block), while the calling thread compresses
// the rest as the final blocks. The parts follow each other in one zlib stream whose Adler-32 is
// combined from theirs. At the default level the rest goes to libdeflate, which is faster per byte
// by a factor that depends on the text and the machine (with both running at once, 1.7 on recordset
// text here, against 2.5 when each runs alone), so zlib's share is tuned by every such compression
// from the speeds both parts had, and both finish together.
constexpr size_t kParallelInput = size_t{1} << 20;

class ZlibShare {
 public:
  double Get() const { return share_.load(std::memory_order_relaxed); }
  // Moves the share half-way towards the one at which both parts would have taken
  // the same time.
  void Learn(size_t headBytes, double headSeconds, size_t tailBytes, double tailSeconds) {
    if (headBytes == 0 || tailBytes == 0 || headSeconds <= 0 || tailSeconds <= 0) return;
    const double headRate = double(headBytes) / headSeconds;
    const double tailRate = double(tailBytes) / tailSeconds;
    const double even = headRate / (headRate + tailRate);
    share_.store(std::clamp((Get() + even) / 2, 0.1, 0.5), std::memory_order_relaxed);
  }

 private:
  std::atomic<double> share_{2.0 / 7};  // zlib and libdeflate, each alone, on recordset text
};

ZlibShare& LevelShare(int level) {
  static std::array<ZlibShare, kLevels> shares;
  return shares[static_cast<size_t>(level)];
}

// Text that repeats no strings worth a reference (the hexadecimal of compressed or
// random file data) gains nothing from string matching, which in libdeflate and
// zlib is slowest on exactly such text: Huffman coding of the single bytes gives a
// body as small (a MiB of random hexadecimal: 1,066,316 bytes against 1,068,225
// with libdeflate and 1,194,803 with zlib at the default level). A sample from the
// middle of a large body, compressed both ways, decides; on a sample this small
// the matching may still win by a few bytes where it loses over the whole body, so
// the test allows a sixty-fourth.
constexpr size_t kSampleSize = size_t{16} << 10;

// An output buffer of the worst-case size whose pages cost memory only as far as
// they are written (a string would be filled first).
struct OutBuffer {
  std::unique_ptr<char[]> data;
  size_t size = 0;
  explicit OutBuffer(size_t n) : data(std::make_unique_for_overwrite<char[]>(n)), size(n) {}
};

// Raw deflate of data with zlib; flush is Z_SYNC_FLUSH for a part that others
// follow, Z_FINISH for the last one.
constexpr int kRaw = -15;
bool Deflate(std::string_view data, int level, int windowBits, int strategy, int flush,
             OutBuffer& out, size_t& written) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, windowBits, 8, strategy) != Z_OK) return false;
  out = OutBuffer(deflateBound(&zs, static_cast<uLong>(data.size())) + 16);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data.get());
  zs.avail_out = static_cast<uInt>(out.size);
  const int rc = deflate(&zs, flush);
  const bool ok =
      (flush == Z_FINISH ? rc == Z_STREAM_END : rc == Z_OK && zs.avail_out > 0) && zs.avail_in == 0;
  written = zs.total_out;
  deflateEnd(&zs);
  return ok;
}

}  // namespace

bool HuffmanCodingSuffices(std::string_view data) {
  if (data.size() < kSampledInput) return false;
  const std::string_view sample = data.substr(data.size() / 2 - kSampleSize / 2, kSampleSize);
  OutBuffer huffman(0);
  size_t huffmanSize = 0;
  if (!Deflate(sample, kDefaultLevel, kRaw, Z_HUFFMAN_ONLY, Z_FINISH, huffman, huffmanSize))
    return false;
  const auto c = Compressors(kDefaultLevel).Take();
  OutBuffer matched(libdeflate_deflate_compress_bound(c.get(), sample.size()));
  const size_t matchedSize = libdeflate_deflate_compress(c.get(), sample.data(), sample.size(),
                                                         matched.data.get(), matched.size);
  return matchedSize == 0 || huffmanSize <= matchedSize + matchedSize / 64;
}

std::string ZlibHeader(BodyCoding coding) {
  const int level = coding.level;
  const int levelClass = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
  const int cmf = 0x78;
  int flg = levelClass << 6;
  flg += 31 - (cmf * 256 + flg) % 31;
  return {static_cast<char>(cmf), static_cast<char>(flg)};
}

namespace {

bool CompressInParallel(std::string_view data, int level, std::string& out) {
  using Clock = std::chrono::steady_clock;
  const double share = LevelShare(level).Get();
  const std::string_view head = data.substr(0, static_cast<size_t>(double(data.size()) * share));
  const std::string_view tail = data.substr(head.size());
  OutBuffer headOut(0);
  size_t headSize = 0;
  bool headOk = false;
  uint32_t headSum = 1;
  double headSeconds = 0;
  const Clock::time_point start = Clock::now();
  std::thread helper;
  try {
    helper = std::thread([&] {
      headOk = Deflate(head, level, kRaw, Z_DEFAULT_STRATEGY, Z_SYNC_FLUSH, headOut, headSize);
      headSeconds = std::chrono::duration<double>(Clock::now() - start).count();
      headSum = libdeflate_adler32(1, head.data(), head.size());
    });
  } catch (const std::system_error&) {
    return false;  // no thread: the caller compresses alone
  }
  OutBuffer tailOut(0);
  size_t tailSize = 0;
  {
    const auto c = Compressors(level).Take();
    tailOut = OutBuffer(libdeflate_deflate_compress_bound(c.get(), tail.size()));
    tailSize = libdeflate_deflate_compress(c.get(), tail.data(), tail.size(), tailOut.data.get(),
                                           tailOut.size);
  }
  const double tailSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  const uint32_t tailSum = libdeflate_adler32(1, tail.data(), tail.size());
  helper.join();
  if (!headOk || tailSize == 0) return false;
  LevelShare(level).Learn(head.size(), headSeconds, tail.size(), tailSeconds);
  const auto sum =
      static_cast<uint32_t>(adler32_combine(headSum, tailSum, static_cast<z_off_t>(tail.size())));
  out.clear();
  out.reserve(2 + headSize + tailSize + 4);
  out.append(ZlibHeader({level, false}));
  out.append(headOut.data.get(), headSize);
  out.append(tailOut.data.get(), tailSize);
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((sum >> shift) & 0xFF));
  return true;
}

// One thread, ISA-L's level 1 in the zlib format.
bool CompressFast(std::string_view data, std::string& out) {
  const auto levelBuffer = IsalLevelBuffers().Take();
  isal_zstream s;
  isal_deflate_stateless_init(&s);
  s.level = kAutoLevel;
  s.level_buf = levelBuffer->data;
  s.level_buf_size = sizeof levelBuffer->data;
  s.gzip_flag = IGZIP_ZLIB;
  s.end_of_stream = 1;
  OutBuffer buffer(data.size() + data.size() / 8 + 1024);
  s.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uint32_t>(data.size());
  s.next_out = reinterpret_cast<uint8_t*>(buffer.data.get());
  s.avail_out = static_cast<uint32_t>(buffer.size);
  if (isal_deflate_stateless(&s) != COMP_OK || s.avail_in != 0) return false;
  out.assign(buffer.data.get(), s.total_out);
  return true;
}

}  // namespace

BodyCoding ChooseCoding(std::string_view data, CompressLevel setting) {
  if (!setting.IsAuto()) return {setting.Level(), false};
  if (data.size() <= kStoredInput) return {0, false};
  if (data.size() >= kParallelInput || HuffmanCodingSuffices(data)) return {kAutoLevel, true};
  return {kAutoLevel, false};
}

std::string ZlibCompress(std::string_view data, CompressLevel setting) {
  const BodyCoding coding = ChooseCoding(data, setting);
  std::string out;
  if (coding.level > 0 && !coding.fast && data.size() <= kSmallInput &&
      CompressSmall(data, coding.level, out))
    return out;
  if (coding.fast) {
    // The coder's speed is measured for WireCoding.
    const auto start = std::chrono::steady_clock::now();
    const auto measured = [&] {
      WireCoding::CoderMeasured(
          data.size(),
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      return true;
    };
    if (data.size() >= kParallelInput) {
      // On two cores: the first half on the segmented compressor's helper thread,
      // the rest here.
      SegmentedDeflater deflater(setting, data.size());
      const size_t half = data.size() / 2;
      deflater.Add(std::string(data.substr(0, half)));
      out = deflater.Finish({}, data.substr(half));
      if (!out.empty() && measured()) return out;
    }
    if (CompressFast(data, out) && measured()) return out;
  }
  if (coding.level > 0 && data.size() >= kParallelInput &&
      std::thread::hardware_concurrency() > 1 && CompressInParallel(data, coding.level, out)) {
    return out;
  }
  const auto c = Compressors(coding.level).Take();
  OutBuffer buffer(libdeflate_zlib_compress_bound(c.get(), data.size()));
  const size_t n =
      libdeflate_zlib_compress(c.get(), data.data(), data.size(), buffer.data.get(), buffer.size);
  out.assign(buffer.data.get(), n);
  return out;
}

std::string ZlibCompressWithZlib(std::string_view data) {
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()),
            static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
  out.resize(n);
  return out;
}

namespace {

enum class Inflated { kDone, kTooSmall, kDamaged };

// Inflates data into buffer whole: with ISA-L from kIsalInflateInput, else with
// libdeflate; outLen is the text's size.
Inflated InflateInto(std::string_view data, OutBuffer& buffer, size_t& outLen) {
  if (data.size() >= kIsalInflateInput && buffer.size <= UINT32_MAX && data.size() <= UINT32_MAX) {
    const auto state = InflateStates().Take();
    isal_inflate_init(state.get());
    state->crc_flag = ISAL_ZLIB;  // the header is read and the Adler-32 checked
    state->next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(data.data()));
    state->avail_in = static_cast<uint32_t>(data.size());
    state->next_out = reinterpret_cast<uint8_t*>(buffer.data.get());
    state->avail_out = static_cast<uint32_t>(buffer.size);
    const int rc = isal_inflate_stateless(state.get());
    outLen = state->total_out;
    return rc == ISAL_DECOMP_OK      ? Inflated::kDone
           : rc == ISAL_OUT_OVERFLOW ? Inflated::kTooSmall
                                     : Inflated::kDamaged;
  }
  size_t inUsed = 0;
  const libdeflate_result r =
      libdeflate_zlib_decompress_ex(ThreadDecompressor(), data.data(), data.size(),
                                    buffer.data.get(), buffer.size, &inUsed, &outLen);
  return r == LIBDEFLATE_SUCCESS              ? Inflated::kDone
         : r == LIBDEFLATE_INSUFFICIENT_SPACE ? Inflated::kTooSmall
                                              : Inflated::kDamaged;
}

}  // namespace

bool ZlibDecompressTo(std::string_view data, const std::function<void(std::string_view)>& take,
                      size_t limit) {
  if (data.empty()) return false;
  // Packages compress about tenfold; a first guess of 16 times the input covers
  // nearly all of them in one pass.
  // The guess is not filled first (a string would be): only the pages the text
  // reaches cost time and memory.
  const size_t guess = std::min(limit, std::max<size_t>(data.size() * 16, 4096));
  OutBuffer buffer(guess);
  size_t outLen = 0;
  switch (InflateInto(data, buffer, outLen)) {
    case Inflated::kDone:
      take(std::string_view(buffer.data.get(), outLen));
      return true;
    case Inflated::kDamaged:
      return false;
    case Inflated::kTooSmall:
      break;
  }
  std::string streamed;
  if (!InflateWithZlib(data, streamed, limit)) return false;
  take(streamed);
  return true;
}

bool ZlibDecompress(std::string_view data, std::string& out, size_t limit) {
  out.clear();
  if (ZlibDecompressTo(
          data, [&out](std::string_view text) { out.assign(text); }, limit))
    return true;
  out.clear();
  return false;
}

int32_t ByteSum(std::string_view data) {
  // The sum modulo 2^32, so wider partial sums give the same result.
  uint64_t sum = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Every body is summed on both sides: 16 bytes at a time, each block's bytes
  // added into two 64-bit lanes by the sum of absolute differences with zero.
  __m128i lanes = _mm_setzero_si128();
  for (; i + 16 <= data.size(); i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data.data() + i));
    lanes = _mm_add_epi64(lanes, _mm_sad_epu8(block, _mm_setzero_si128()));
  }
  sum = static_cast<uint64_t>(_mm_cvtsi128_si64(lanes)) +
        static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes, lanes)));
#endif
  for (; i < data.size(); ++i) sum += static_cast<unsigned char>(data[i]);
  return static_cast<int32_t>(static_cast<uint32_t>(sum));
}

}  // namespace scr
