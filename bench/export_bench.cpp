// The workbench's export writers on 100,000 rows of 6 columns (text with CJK,
// integer, decimal, date, a text needing quotes), beside qbsql's CSV output of
// the same table as the peer: the CSV writer should cost about what qbsql's does;
// the others show what each format costs per row. Bytes are bytes written.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "client/ResultTable.h"
#include "tools/qbsql/CsvFormatter.h"
#include "workbench/core/ExportFormat.h"
#include "workbench/core/StreamExportWriter.h"
#include "workbench/reports/TableExportSource.h"

namespace scr {
namespace {

constexpr int kRows = 100000;

// Built on the first call and kept in a function-local static, so every benchmark shares one table
// and filling the 100,000 rows stays outside all timings.
std::shared_ptr<ResultTable> Table() {
  static std::shared_ptr<ResultTable> table = [] {
    auto t = std::make_shared<ResultTable>();
    t->AddColumn({"code", 1, 10});
    t->AddColumn({"名称", 24, 20});
    t->AddColumn({"count", 3, 0});
    t->AddColumn({"amount", 8, 20});
    t->AddColumn({"day", 9, 0});
    t->AddColumn({"note", 1, 40});
    // Row 5, for instance, gives C100005, 订单客户5, 35, 5.5, 2024-06-15 and the quoted note, since 5
    // % 5 is 0; one row in five has a note with a comma and quotes.
    for (int r = 0; r < kRows; ++r) {
      t->BeginRow();
      t->SetCell(0, "C" + std::to_string(100000 + r));
      t->SetCell(1, "订单客户" + std::to_string(r % 977));
      t->SetCell(2, std::to_string(r * 7 % 10007));
      t->SetCell(3, std::to_string(r % 5000) + "." + std::to_string(r % 100));
      t->SetCell(4, "2024-0" + std::to_string(1 + r % 9) + "-1" + std::to_string(r % 10));
      t->SetCell(5, r % 5 == 0 ? "a, \"quoted\" note" : "plain note");
      t->PostRow();
    }
    return t;
  }();
  return table;
}

void BM_QbsqlCsvPeer(benchmark::State& state) {
  const auto table = Table();
  for (auto _ : state) {
    std::ostringstream out;
    qbsql::CsvFormatter().Write(*table, out);
    // SetBytesProcessed replaces the value rather than adding to it, so each iteration passes the
    // running total plus this pass's output length from tellp.
    state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(out.tellp()));
  }
}
BENCHMARK(BM_QbsqlCsvPeer)->Unit(benchmark::kMillisecond);

void BM_StreamWriter(benchmark::State& state) {
  const TTableExportSource source(Table(), {});
  const auto writer = MakeExportWriter(static_cast<TExportFormat>(state.range(0)));
  // A dynamic_cast to a reference throws std::bad_cast for a writer that is not a stream writer;
  // it is run only on the four formats registered below.
  const auto& stream = dynamic_cast<const TStreamExportWriter&>(*writer);
  for (auto _ : state) {
    std::ostringstream out;
    TExportControl control;
    stream.WriteTo(source, out, control);
    state.SetBytesProcessed(state.bytes_processed() + static_cast<int64_t>(out.tellp()));
  }
  state.SetLabel(ExportExtension(static_cast<TExportFormat>(state.range(0))).toStdString());
}
BENCHMARK(BM_StreamWriter)
    ->Arg(static_cast<int>(TExportFormat::Csv))
    ->Arg(static_cast<int>(TExportFormat::Text))
    ->Arg(static_cast<int>(TExportFormat::Html))
    ->Arg(static_cast<int>(TExportFormat::Rtf))
    ->Unit(benchmark::kMillisecond);

void BM_Workbook(benchmark::State& state) {
  const TTableExportSource source(Table(), {});
  // Every iteration writes the same temporary file over again, and its size after the write is
  // what counts as bytes.
  const auto file = std::filesystem::temp_directory_path() / "scr_export_bench.xlsx";
  for (auto _ : state) {
    TExportControl control;
    MakeExportWriter(TExportFormat::Xlsx)->Write(source, file, control);
    state.SetBytesProcessed(state.bytes_processed() +
                            static_cast<int64_t>(std::filesystem::file_size(file)));
  }
  // Removed once, after the loop, not after each iteration.
  std::filesystem::remove(file);
}
// A fixed count of three iterations instead of the library's own choice.
BENCHMARK(BM_Workbook)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace scr

BENCHMARK_MAIN();
