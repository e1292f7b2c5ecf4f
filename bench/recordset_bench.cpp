// Building and compressing the recordset of a query: 100,000 rows of 8 columns
// (integers, text, decimal, date-time, boolean), as the service answers a SELECT;
// and the client's side: inflating, converting and reading it into a result table.
// Bytes processed are bytes of package text, so the rates compare across steps.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "client/ResponseReader.h"
#include "client/ResultTable.h"
#include "common/TextCodec.h"
#include "protocol/RecordSetWriter.h"
#include "protocol/ResultInfo.h"
#include "protocol/XmlScanner.h"
#include "protocol/ZlibCodec.h"

namespace scr {
namespace {

constexpr int kRows = 100000;

// The type and size are handed to AddColumn unchanged.
struct Column {
  const char* name;
  int type;
  int size;
};

// WriteRecordSet's inner loop hardcodes 8 columns, which must match this array's length.
const Column kColumns[] = {
    {"ID", 3, 4},      {"QTY", 2, 2},      {"NAME", 1, 41},  {"NOTE", 16, 201},
    {"PRICE", 37, 34}, {"CREATED", 11, 8}, {"ACTIVE", 5, 2}, {"CODE", 25, 8},
};

// Values as the database layer holds them (text forms), generated once.
const std::vector<std::string>& Values() {
  // Built once with a fixed seed, so every run sees the same values. They are stored row-major, 8
  // per row, so row r, column c sits at index r * 8 + c.
  static const std::vector<std::string> values = [] {
    std::mt19937 engine(42);
    auto rng = [&engine] { return static_cast<unsigned>(engine()); };
    std::vector<std::string> v;
    v.reserve(size_t{kRows} * 8);
    // Some words contain <, & and double quotes, so text values carry characters that XML markup
    // must escape.
    const char* words[] = {"alpha", "beta", "gamma", "delta", "<tag>", "a&b", "\"q\"", "omega"};
    char buf[64];
    for (int r = 0; r < kRows; ++r) {
      v.push_back(std::to_string(r + 1));
      v.push_back(std::to_string(rng() % 1000));
      v.push_back(std::string("customer ") + words[rng() % 8] + " " +
                  std::to_string(rng() % 10000));
      std::string note;
      for (int w = 0; w < 6; ++w) note += std::string(words[rng() % 8]) + " ";
      v.push_back(note);
      // The price has up to five integer digits and two decimals, for example "12345.07".
      std::snprintf(buf, sizeof buf, "%u.%02u", rng() % 100000, rng() % 100);
      v.push_back(buf);
      // Days stop at 28, so every generated month and day pair is a valid date.
      std::snprintf(buf, sizeof buf, "2024-%02u-%02u %02u:%02u:%02u", 1 + rng() % 12,
                    1 + rng() % 28, rng() % 24, rng() % 60, rng() % 60);
      v.push_back(buf);
      v.push_back(rng() % 2 ? "True" : "False");
      // The unsigned draw is widened before multiplying: at most about 4.3e9 * 1000003, which fits
      // in long long.
      v.push_back(std::to_string(static_cast<long long>(rng()) * 1000003));
    }
    return v;
  }();
  return values;
}

// Adds all columns before any row; each row is bracketed by BeginRow and EndRow, and Finish
// follows the last row.
void WriteRecordSet(TResultInfo& info) {
  const auto& values = Values();
  RecordSetWriter w(info);
  for (const auto& c : kColumns) w.AddColumn(c.name, c.type, c.size);
  size_t i = 0;
  for (int r = 0; r < kRows; ++r) {
    w.BeginRow();
    // i advances together with c, so values[i] is row r, column c. The flag is true only for the
    // NOTE column in rows where r % 97 == 5 (rows 5, 102, 199 and so on, 1031 rows in all).
    for (int c = 0; c < 8; ++c, ++i) w.AddValue(r % 97 == 5 && c == 3, values[i]);
    w.EndRow();
  }
  w.Finish();
}

// The package text of the recordset, as the client decompresses it.
const std::string& PackageText() {
  // Built once: BuildFull leaves a compressed body, and inflating it gives the text that every
  // benchmark's byte rate is measured against.
  static const std::string text = [] {
    TResultInfo info;
    info.resultCode = "SUCCESS";
    WriteRecordSet(info);
    info.BuildFull("2024-01-01 00:00:00");
    std::string out;
    ZlibDecompress(info.Body(), out);
    return out;
  }();
  return text;
}

void BM_WriteRecordSet(benchmark::State& state) {
  for (auto _ : state) {
    // A fresh TResultInfo per iteration keeps rows from piling up across iterations.
    TResultInfo info;
    WriteRecordSet(info);
    benchmark::DoNotOptimize(info.HasLines());
  }
  // PackageText is first built here, after the timed loop, so its cost is not measured.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(PackageText().size()));
}

void BM_WriteAndBuildPackage(benchmark::State& state) {
  size_t body = 0;
  for (auto _ : state) {
    TResultInfo info;
    info.resultCode = "SUCCESS";
    WriteRecordSet(info);
    info.BuildFull("2024-01-01 00:00:00");
    // Only the last iteration's body size is kept, for the counter below.
    body = info.Body().size();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(PackageText().size()));
  // Both sizes are reported in decimal megabytes, so their ratio shows how well the body
  // compresses.
  state.counters["text_MB"] = static_cast<double>(PackageText().size()) / 1e6;
  state.counters["body_MB"] = static_cast<double>(body) / 1e6;
}

void BM_CompressLibdeflate(benchmark::State& state) {
  const std::string& text = PackageText();
  // Both compressors take the same text, so their byte rates compare directly.
  for (auto _ : state) benchmark::DoNotOptimize(ZlibCompress(text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_CompressZlib(benchmark::State& state) {
  const std::string& text = PackageText();
  for (auto _ : state) benchmark::DoNotOptimize(ZlibCompressWithZlib(text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_Decompress(benchmark::State& state) {
  const std::string& text = PackageText();
  // The input is compressed once before timing, and the output buffer is reused across iterations.
  const std::string body = ZlibCompress(text);
  std::string out;
  for (auto _ : state) benchmark::DoNotOptimize(ZlibDecompress(body, out));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The scanner alone over the package text, with references decoded.
void BM_ScanPackage(benchmark::State& state) {
  const std::string& text = PackageText();
  for (auto _ : state) {
    XmlScanner s(text);
    size_t attributes = 0;
    // Reads events until End and counts attributes so the scan cannot be optimized away.
    for (auto e = s.Next(); e != XmlScanner::Event::End; e = s.Next()) {
      attributes += s.Attributes().size();
    }
    benchmark::DoNotOptimize(attributes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// What the client does with the body: inflate, convert to UTF-8, read the
// recordset document and fill the result table.
void BM_DecompressAndRead(benchmark::State& state) {
  const std::string& text = PackageText();
  const std::string body = ZlibCompress(text);
  std::string inflated;
  size_t rows = 0;
  for (auto _ : state) {
    // The inflated buffer is reused; the converted text, reader and table are built anew each
    // iteration.
    ZlibDecompress(body, inflated);
    ResponseReader reader;
    reader.ReadResponse(Gb18030ToUtf8(inflated));
    ResultTable table;
    reader.FillResultSet(reader.Rec(), table);
    rows = table.RowCount();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  // The row count from the last iteration should equal kRows when the whole recordset was read.
  state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(BM_WriteRecordSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAndBuildPackage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressLibdeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanPackage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressAndRead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scr

BENCHMARK_MAIN();
