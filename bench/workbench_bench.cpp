// The result grid's heavy work on a million rows of 8 columns, each beside a peer
// doing the same work in the same run, with the ratios printed at the end:
//   copy         the selected area as clipboard text   qbsql's CSV output of the table
//   first paint  a new result shown and painted once    a bare table view of the same size
//   sort         the rows' order by a text column       SQLite's ORDER BY over the same rows
//   group        groups with counts and sums            SQLite's GROUP BY over the same rows
//   xlsx         every row to a workbook file           qbsql's CSV output to a file
// Runs on the offscreen platform unless another is set.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QTableView>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "client/ResultTable.h"
#include "tools/qbsql/CsvFormatter.h"
#include "workbench/core/CopyText.h"
#include "workbench/core/ExportFormat.h"
#include "workbench/core/ResultGridModel.h"
#include "workbench/core/RowGrouping.h"
#include "workbench/core/RowOrder.h"
#include "workbench/reports/TableExportSource.h"
#include "workbench/ui/ResultGrid.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kColumns = 8;

std::string Cell(int r, int c) {
  switch (c) {
    case 0:
      return std::to_string(r);
    case 1:
      return "订单客户" + std::to_string(r * 7919 % 977);
    case 2:
      return std::to_string(r % 5000) + "." + std::to_string(r % 100);
    case 3:
      return std::to_string(r * 7 % 10007);
    case 4:
      return "2024-0" + std::to_string(1 + r % 9) + "-1" + std::to_string(r % 10);
    case 5:
      return "C" + std::to_string(100000 + r % 300000);
    case 6:
      return r % 5 == 0 ? "a, \"quoted\" note" : "plain note";
    default:
      return std::to_string(r % 2);
  }
}

std::shared_ptr<scr::ResultTable> Table() {
  static std::shared_ptr<scr::ResultTable> table = [] {
    auto t = std::make_shared<scr::ResultTable>();
    t->AddColumn({"id", 3, 0});
    t->AddColumn({"客户", 1, 20});
    t->AddColumn({"amount", 8, 20});
    t->AddColumn({"qty", 3, 0});
    t->AddColumn({"day", 9, 0});
    t->AddColumn({"code", 1, 10});
    t->AddColumn({"note", 1, 40});
    t->AddColumn({"flag", 3, 0});
    for (int r = 0; r < kRows; ++r) {
      t->BeginRow();
      for (int c = 0; c < kColumns; ++c) t->SetCell(static_cast<size_t>(c), Cell(r, c));
      t->PostRow();
    }
    return t;
  }();
  return table;
}

// The same rows in an in-memory SQLite database.
sqlite3* Peer() {
  static sqlite3* db = [] {
    sqlite3* d = nullptr;
    sqlite3_open(":memory:", &d);
    sqlite3_exec(d,
                 "create table t (id integer, customer text, amount numeric, qty integer, day "
                 "text, code text, note text, flag integer)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(d, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(d, "insert into t values (?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        const std::string text = Cell(r, c);
        sqlite3_bind_text(insert, c + 1, text.c_str(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
      }
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(d, "commit", nullptr, nullptr, nullptr);
    return d;
  }();
  return db;
}

// Steps through every row of the statement; the count of rows.
int64_t StepAll(const char* sql) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(Peer(), sql, -1, &statement, nullptr);
  int64_t rows = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    benchmark::DoNotOptimize(sqlite3_column_text(statement, 0));
    ++rows;
  }
  sqlite3_finalize(statement);
  return rows;
}

TGridSnapshot All() {
  TGridSnapshot snapshot;
  snapshot.table = Table();
  for (int c = 0; c < kColumns; ++c) {
    snapshot.columns.push_back(static_cast<size_t>(c));
    snapshot.titles << QString::fromStdString(
        snapshot.table->Columns()[static_cast<size_t>(c)].name);
  }
  snapshot.rows.resize(kRows);
  for (size_t r = 0; r < snapshot.rows.size(); ++r) snapshot.rows[r] = r;
  return snapshot;
}

void BM_Copy(benchmark::State& state) {
  const TGridSnapshot snapshot = All();
  for (auto _ : state) {
    TCopyText copy;
    BuildCopyText(snapshot, false, copy);
    benchmark::DoNotOptimize(copy.text.size());
  }
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyPeer(benchmark::State& state) {
  const auto table = Table();
  for (auto _ : state) {
    std::ostringstream out;
    scr::qbsql::CsvFormatter().Write(*table, out);
    benchmark::DoNotOptimize(out.tellp());
  }
}
BENCHMARK(BM_CopyPeer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    TResultGrid grid;
    grid.resize(1000, 600);
    grid.SetTable(Table());
    benchmark::DoNotOptimize(grid.grab());
  }
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every cell the same short text: what Qt's own view costs for a table this size.
class ConstantModel : public QAbstractTableModel {
 public:
  int rowCount(const QModelIndex& = {}) const override { return kRows; }
  int columnCount(const QModelIndex& = {}) const override { return kColumns; }
  QVariant data(const QModelIndex& index, int role) const override {
    return role == Qt::DisplayRole ? QVariant(QString::number(index.row())) : QVariant();
  }
};

void BM_FirstPaintPeer(benchmark::State& state) {
  for (auto _ : state) {
    ConstantModel model;
    QTableView view;
    view.resize(1000, 600);
    view.setModel(&model);
    benchmark::DoNotOptimize(view.grab());
  }
}
BENCHMARK(BM_FirstPaintPeer)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Sort(benchmark::State& state) {
  const auto table = Table();
  for (auto _ : state) benchmark::DoNotOptimize(SortedRowOrder(*table, {{1, false}}).size());
}
BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortPeer(benchmark::State& state) {
  Peer();
  for (auto _ : state) benchmark::DoNotOptimize(StepAll("select id from t order by customer"));
}
BENCHMARK(BM_SortPeer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Group(benchmark::State& state) {
  const auto table = Table();
  for (auto _ : state) benchmark::DoNotOptimize(GroupRows(*table, {1}, {}).lines.size());
}
BENCHMARK(BM_Group)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GroupPeer(benchmark::State& state) {
  Peer();
  for (auto _ : state)
    benchmark::DoNotOptimize(StepAll(
        "select customer, count(*), sum(id), sum(amount), sum(qty), sum(flag) from t group by "
        "customer order by customer"));
}
BENCHMARK(BM_GroupPeer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Xlsx(benchmark::State& state) {
  const scr::TTableExportSource source(Table(), {});
  const auto file = std::filesystem::temp_directory_path() / "scr_workbench_bench.xlsx";
  for (auto _ : state) {
    scr::TExportControl control;
    scr::MakeExportWriter(scr::TExportFormat::Xlsx)->Write(source, file, control);
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_Xlsx)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XlsxPeer(benchmark::State& state) {
  const auto table = Table();
  const auto file = std::filesystem::temp_directory_path() / "scr_workbench_bench.csv";
  for (auto _ : state) {
    std::ofstream out(file, std::ios::binary);
    scr::qbsql::CsvFormatter().Write(*table, out);
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_XlsxPeer)->Unit(benchmark::kMillisecond)->Iterations(1);

// Prints as usual and keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      times[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
  }
  // Real and CPU time per iteration.
  std::map<std::string, std::pair<double, double>> times;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // On a loaded machine the CPU times' ratio is the steadier one.
  std::printf("\n%-12s %12s %12s %8s %14s %14s %8s\n", "work", "ours (ms)", "peer (ms)", "ratio",
              "ours CPU (ms)", "peer CPU (ms)", "ratio");
  for (const char* work : {"Copy", "FirstPaint", "Sort", "Group", "Xlsx"}) {
    const std::string ours = std::string("BM_") + work;
    const auto a = reporter.times.find(ours);
    const auto b = reporter.times.find(ours + "Peer");
    if (a == reporter.times.end() || b == reporter.times.end()) continue;
    const auto [real, cpu] = a->second;
    const auto [peerReal, peerCpu] = b->second;
    std::printf("%-12s %12.1f %12.1f %8.2f %14.1f %14.1f %8.2f\n", work, real, peerReal,
                peerReal > 0 ? real / peerReal : 0.0, cpu, peerCpu,
                peerCpu > 0 ? cpu / peerCpu : 0.0);
  }
  benchmark::Shutdown();
  return 0;
}
