// The deflaters and inflaters of this machine on the bodies of a document transfer:
// a download follow-up (524288 bytes of random file data as upper-case hexadecimal
// inside its package) and an upload block (FILE_SEND_DATA), each coded on one
// thread. For each deflater: the body's size, the time to make it and the time each
// inflater takes to read it back (every body is checked against the text). The
// choice of the transfer bodies' coding under auto rests on these figures.
#include <benchmark/benchmark.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <time.h>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "client/Package.h"
#include "common/Hex.h"
#include "protocol/ResultInfo.h"
#include "protocol/ZlibCodec.h"

namespace scr {
namespace {

// A fixed seed gives the same bytes in every run, so body sizes can be compared between runs.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 engine(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(engine());
  return s;
}

enum Corpus { kDownload, kUpload };
const char* const kCorpusNames[] = {"download_chunk", "upload_block"};

// Both texts are made once and kept. The download text is the chunk package's body inflated again,
// with 0x80000 random bytes becoming 1,048,576 hexadecimal digits inside it; the upload text is
// the FILE_SEND_DATA package exactly as BuildFileData returns it.
const std::string& Text(int corpus) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    TResultInfo chunk;
    chunk.resultCode = "SUCCESS";
    chunk.fileData = ToHex(RandomBytes(0x80000, 3));
    chunk.BuildChunk("2024-01-01 00:00:00");
    std::string text;
    ZlibDecompress(chunk.Body(), text);
    t.push_back(text);
    TPackage package;
    package.SetVerifyCode("17");
    t.push_back(package.BuildFileData("FILE_SEND_DATA", "/data/scans/doc.bin",
                                      RandomBytes(0x80000, 5), 123456789, 64u << 20));
    return t;
  }();
  return texts[static_cast<size_t>(corpus)];
}

using Deflater = std::function<std::string(std::string_view)>;

// One stateless igzip call over the whole text. With ownTables the Huffman tables come from a
// histogram of this very text rather than the library's defaults; levels above 0 also need the
// per-thread level buffer, which is allocated once and reused. A failed call yields an empty
// string, which BM_Deflate then reports as not read back.
std::string IsalDeflate(std::string_view text, int level, bool ownTables) {
  static thread_local std::vector<uint8_t> levelBuffer(ISAL_DEF_LVL1_DEFAULT);
  isal_zstream s;
  isal_deflate_stateless_init(&s);
  isal_hufftables tables;
  if (ownTables) {
    isal_huff_histogram histogram{};
    isal_update_histogram(reinterpret_cast<uint8_t*>(const_cast<char*>(text.data())),
                          static_cast<int>(text.size()), &histogram);
    isal_create_hufftables(&tables, &histogram);
    s.hufftables = &tables;
  }
  s.level = static_cast<uint32_t>(level);
  if (level > 0) {
    s.level_buf = levelBuffer.data();
    s.level_buf_size = static_cast<uint32_t>(levelBuffer.size());
  }
  // A zlib header and trailer, so that the libdeflate, igzip and zlib inflaters below all accept
  // the body.
  s.gzip_flag = IGZIP_ZLIB;
  s.end_of_stream = 1;
  // Room for the text plus an eighth plus 1024 bytes, so that a whole body fits in the one call:
  // for a 1,048,576-byte text that is 1,180,672 bytes.
  std::string out(text.size() + text.size() / 8 + 1024, '\0');
  s.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));
  s.avail_in = static_cast<uint32_t>(text.size());
  s.next_out = reinterpret_cast<uint8_t*>(out.data());
  s.avail_out = static_cast<uint32_t>(out.size());
  if (isal_deflate_stateless(&s) != COMP_OK) return {};
  out.resize(s.total_out);
  return out;
}

// The level is an index into the two per-thread compressors, so only 0 and 1 are valid here;
// libdeflate level 0 stores the data uncompressed. The buffer has the library's bound as its size,
// and a returned length of 0 on failure leaves an empty body.
std::string LibdeflateDeflate(std::string_view text, int level) {
  using Compressor = std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)>;
  static thread_local Compressor byLevel[2] = {
      Compressor(libdeflate_alloc_compressor(0), libdeflate_free_compressor),
      Compressor(libdeflate_alloc_compressor(1), libdeflate_free_compressor)};
  const Compressor& c = byLevel[level];
  std::string out(libdeflate_zlib_compress_bound(c.get(), text.size()), '\0');
  out.resize(libdeflate_zlib_compress(c.get(), text.data(), text.size(), out.data(), out.size()));
  return out;
}

// Huffman coding only, with no string matching, in one Z_FINISH call into a buffer of deflateBound
// size; window bits 15 keep the zlib wrapper the inflaters expect.
std::string ZlibHuffman(std::string_view text) {
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, 15, 8, Z_HUFFMAN_ONLY);
  std::string out(deflateBound(&zs, static_cast<uLong>(text.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

struct NamedDeflater {
  const char* name;
  Deflater run;
};
// A deflater's position in this list is the second benchmark argument, so Cases and the labels
// follow this order.
const std::vector<NamedDeflater>& Deflaters() {
  static const std::vector<NamedDeflater> all = {
      {"zlib_huffman_only", ZlibHuffman},
      {"isal_0", [](std::string_view t) { return IsalDeflate(t, 0, false); }},
      {"isal_0_own_tables", [](std::string_view t) { return IsalDeflate(t, 0, true); }},
      {"isal_1", [](std::string_view t) { return IsalDeflate(t, 1, false); }},
      {"isal_1_own_tables", [](std::string_view t) { return IsalDeflate(t, 1, true); }},
      {"libdeflate_1", [](std::string_view t) { return LibdeflateDeflate(t, 1); }},
      {"libdeflate_0_stored", [](std::string_view t) { return LibdeflateDeflate(t, 0); }},
      {"codec_auto", [](std::string_view t) { return ZlibCompress(t); }},
  };
  return all;
}

// Each inflater writes into out as the caller sized it and succeeds only when the output fills it
// exactly, which also catches a body that inflates short.
bool InflateLibdeflate(std::string_view body, std::string& out) {
  static thread_local std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)>
      d(libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  size_t n = 0;
  return libdeflate_zlib_decompress(d.get(), body.data(), body.size(), out.data(), out.size(),
                                    &n) == LIBDEFLATE_SUCCESS &&
         n == out.size();
}

bool InflateIsal(std::string_view body, std::string& out) {
  inflate_state s;
  isal_inflate_init(&s);
  s.crc_flag = ISAL_ZLIB;
  s.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(body.data()));
  s.avail_in = static_cast<uint32_t>(body.size());
  s.next_out = reinterpret_cast<uint8_t*>(out.data());
  s.avail_out = static_cast<uint32_t>(out.size());
  return isal_inflate_stateless(&s) == ISAL_DECOMP_OK && s.total_out == out.size();
}

bool InflateZlib(std::string_view body, std::string& out) {
  uLongf n = static_cast<uLongf>(out.size());
  return uncompress(reinterpret_cast<Bytef*>(out.data()), &n,
                    reinterpret_cast<const Bytef*>(body.data()),
                    static_cast<uLong>(body.size())) == Z_OK &&
         n == out.size();
}

using Inflater = bool (*)(std::string_view, std::string&);
const std::pair<const char*, Inflater> kInflaters[] = {
    {"libdeflate", InflateLibdeflate}, {"isal", InflateIsal}, {"zlib", InflateZlib}};

// CPU time of this thread: on a machine shared with other work the wall time
// says more about the others than about the inflater.
double ThreadMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Repeats the work until 150 ms of this thread's CPU time have passed, at least once, and returns
// the mean: 300 runs in about 150 ms give about 500 µs.
double MicrosPer(const std::function<void()>& work) {
  const double start = ThreadMicros();
  int n = 0;
  do {
    work();
    ++n;
  } while (ThreadMicros() - start < 150e3);
  return (ThreadMicros() - start) / n;
}

// Arguments: corpus, deflater.
void BM_Deflate(benchmark::State& state) {
  const std::string& text = Text(static_cast<int>(state.range(0)));
  const NamedDeflater& deflater = Deflaters()[static_cast<size_t>(state.range(1))];
  std::string body;
  for (auto _ : state) {
    body = deflater.run(text);
    benchmark::DoNotOptimize(body.data());
  }
  state.SetLabel(std::string(kCorpusNames[state.range(0)]) + " " + deflater.name);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["text"] = double(text.size());
  state.counters["body"] = double(body.size());
  // Sized to the text for the inflaters' fixed output, and zeroed before each one so that the
  // previous inflater's output cannot make a failed read look right.
  std::string back(text.size(), '\0');
  for (const auto& [name, inflater] : kInflaters) {
    std::fill(back.begin(), back.end(), '\0');
    if (!inflater(body, back) || back != text) {
      state.SkipWithError((std::string(name) + " does not read the body back").c_str());
      return;
    }
    // The timed runs reuse the buffer and do not check the result again.
    state.counters[std::string("inflate_us_") + name] = MicrosPer([&] { inflater(body, back); });
  }
}

// Every corpus with every deflater: 2 × 8 = 16 cases.
void Cases(benchmark::internal::Benchmark* b) {
  for (int corpus = kDownload; corpus <= kUpload; ++corpus)
    for (size_t d = 0; d < Deflaters().size(); ++d) b->Args({corpus, int64_t(d)});
}

BENCHMARK(BM_Deflate)->Apply(Cases)->Unit(benchmark::kMicrosecond)->MinTime(0.3);

}  // namespace
}  // namespace scr

BENCHMARK_MAIN();
