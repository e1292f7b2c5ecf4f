// Every compression setting on the bodies the service sends: a short answer (one
// row by key), a recordset of rows like bench/compare's table, the hexadecimal of
// a packaged dataset of those rows and the hexadecimal of random file data (one
// follow-up chunk). For each: the body's size, the wall time to compress it (the
// Time column; both cores from 1 MiB, as the service does), to inflate it, and to
// send it at 1 Gbit/s (wire_us). The rule of "auto" is chosen from these figures.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/Hex.h"
#include "platform/db/DbResultSet.h"
#include "protocol/CompressLevel.h"
#include "protocol/DatasetWriter.h"
#include "protocol/RecordSetWriter.h"
#include "protocol/ResultInfo.h"
#include "protocol/ZlibCodec.h"

namespace scr {
namespace {

constexpr double kLinkBytesPerSecond = 125e6;

std::string RandomHex(std::mt19937& engine, size_t digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(digits, '0');
  for (char& c : s) c = kDigits[engine() % 16];
  return s;
}

// Rows shaped like bench/compare's bench_rows (ids, a name, a note of md5 text,
// a price, a time stamp, a flag, a code).
DbResultSet BenchRows(int rows) {
  DbResultSet rs;
  rs.AddColumn({"id", 3, 4, "int4"});
  rs.AddColumn({"qty", 2, 2, "int2"});
  rs.AddColumn({"name", 1, 41, "varchar"});
  rs.AddColumn({"note", 16, 0, "text"});
  rs.AddColumn({"price", 37, 34, "numeric"});
  rs.AddColumn({"created", 11, 8, "timestamp"});
  rs.AddColumn({"active", 5, 2, "bool"});
  rs.AddColumn({"code", 25, 8, "int8"});
  std::mt19937 engine(7);
  char buf[64];
  for (int g = 1; g <= rows; ++g) {
    rs.AppendValue(std::to_string(g));
    rs.AppendValue(std::to_string(g % 1000));
    rs.AppendValue((g % 10 == 0 ? "客户 " : "customer ") + std::to_string(g));
    if (g % 97 == 5) {
      rs.AppendNull();
    } else {
      rs.AppendValue("note " + RandomHex(engine, 32) + " " + RandomHex(engine, 20));
    }
    std::snprintf(buf, sizeof buf, "%d.%02d", g * 7919 % 10000000 / 100, g * 7919 % 100);
    rs.AppendValue(buf);
    const long s = long(g) * 97;
    std::snprintf(buf, sizeof buf, "2024-%02ld-%02ld %02ld:%02ld:%02ld", 1 + s / 2592000 % 12,
                  1 + s / 86400 % 28, s / 3600 % 24, s / 60 % 60, s % 60);
    rs.AppendValue(buf);
    rs.AppendValue(g % 3 == 0 ? "True" : "False");
    rs.AppendValue(std::to_string(int64_t{g} * 1000003));
    rs.EndRow();
  }
  return rs;
}

std::string PackageText(const DbResultSet& rs) {
  TResultInfo info;
  RecordSetWriter writer(info);
  for (const DbColumn& c : rs.Columns()) writer.AddColumn(c.name, c.type, c.size);
  for (size_t r = 0; r < rs.RowCount(); ++r) {
    writer.BeginRow();
    for (size_t c = 0; c < rs.ColumnCount(); ++c) writer.AddValue(rs.IsNull(r, c), rs.Value(r, c));
    writer.EndRow();
  }
  writer.Finish();
  // The package text itself: the body inflated again.
  info.BuildFull("2024-01-01 00:00:00");
  std::string text;
  ZlibDecompress(info.Body(), text);
  return text;
}

enum Corpus { kAnswer, kRecordset, kDatasetHex, kFileHex };
const char* const kCorpusNames[] = {"answer", "recordset", "dataset_hex", "file_hex"};

const std::string& Body(int corpus) {
  static const std::vector<std::string> bodies = [] {
    std::vector<std::string> b;
    b.push_back(PackageText(BenchRows(1)));
    const DbResultSet rows = BenchRows(20000);
    b.push_back(PackageText(rows));
    std::string dataset;
    DatasetWriter w;
    w.AddTable("result");
    w.SetColumns(0, rows.Columns());
    w.OpenMemory(dataset);
    for (size_t r = 0; r < rows.RowCount(); ++r) w.WriteRow(rows, r);
    w.Finish();
    b.push_back(ToHex(dataset.substr(0, std::min<size_t>(dataset.size(), 0x80000))));
    std::mt19937 engine(11);
    std::string random(0x80000, '\0');
    for (char& c : random) c = static_cast<char>(engine());
    b.push_back(ToHex(random));
    return b;
  }();
  return bodies[static_cast<size_t>(corpus)];
}

// Arguments: corpus, setting (-1 auto, 0..9).
void BM_Compress(benchmark::State& state) {
  const std::string& text = Body(static_cast<int>(state.range(0)));
  const CompressLevel setting = CompressLevel::Fixed(static_cast<int>(state.range(1)));
  std::string body;
  for (auto _ : state) {
    body = ZlibCompress(text, setting);
    benchmark::DoNotOptimize(body.data());
  }
  const auto start = std::chrono::steady_clock::now();
  std::string back;
  int inflations = 0;
  do {
    ZlibDecompress(body, back);
    ++inflations;
  } while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200));
  const double inflateUs =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
      inflations;
  if (back != text) state.SkipWithError("the body does not inflate to the text");
  const BodyCoding coding = ChooseCoding(text, setting);
  state.SetLabel(std::string(kCorpusNames[state.range(0)]) + " " + setting.Text() + " (" +
                 std::to_string(coding.level) + (coding.fast ? " isa-l" : "") + ")");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["text"] = double(text.size());
  state.counters["body"] = double(body.size());
  state.counters["inflate_us"] = inflateUs;
  state.counters["wire_us"] = double(body.size()) / kLinkBytesPerSecond * 1e6;
}

void Settings(benchmark::internal::Benchmark* b) {
  for (int corpus = kAnswer; corpus <= kFileHex; ++corpus)
    for (int setting = -1; setting <= 9; ++setting) b->Args({corpus, setting});
}

BENCHMARK(BM_Compress)->Apply(Settings)->Unit(benchmark::kMicrosecond)->MinTime(0.3);

// Inflating the recordset body as the client does it now, once the body is in
// (whole buffer), against inflating it with a zlib stream fed 512 KiB at a time,
// as a client that inflates while the body arrives would have to. Argument: the
// level the body was made at.
void BM_InflateWhole(benchmark::State& state) {
  const std::string body =
      ZlibCompress(Body(kRecordset), CompressLevel::Fixed(static_cast<int>(state.range(0))));
  std::string text;
  for (auto _ : state) ZlibDecompress(body, text);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_InflateStreamed(benchmark::State& state) {
  const std::string body =
      ZlibCompress(Body(kRecordset), CompressLevel::Fixed(static_cast<int>(state.range(0))));
  std::string text(Body(kRecordset).size(), '\0');
  for (auto _ : state) {
    z_stream zs{};
    inflateInit(&zs);
    zs.next_out = reinterpret_cast<Bytef*>(text.data());
    zs.avail_out = static_cast<uInt>(text.size());
    for (size_t at = 0; at < body.size(); at += 0x80000) {
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
      zs.avail_in = static_cast<uInt>(std::min<size_t>(0x80000, body.size() - at));
      inflate(&zs, Z_NO_FLUSH);
    }
    inflateEnd(&zs);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

BENCHMARK(BM_InflateWhole)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateStreamed)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scr

BENCHMARK_MAIN();
