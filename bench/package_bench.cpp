// The same 100,000-row query as a plain SELECT (XML recordset) and as a
// SELECT_PACKAGE (dataset file in hexadecimal chunks), through a running service,
// end to end with the client's query object.
//
//   SCR_BENCH_PORT=6081 SCR_BENCH_INSTANCE=demo [SCR_BENCH_HOST=127.0.0.1]
//   [SCR_BENCH_ROWS=100000] package_bench
//
// The first run creates and fills the table bench_package_rows of the instance.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "client/DbProxySvBridge.h"
#include "client/XmlQuery.h"

namespace {

// Returns the fallback when the variable is unset and also when it is set to an empty string, so
// SCR_BENCH_PORT="" behaves like an unset port.
std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// Shared state for both benchmarks: a non-empty error makes each benchmark skip, and query stays
// null when the connection fails.
struct Session {
  scr::TdbProxySvBridge bridge;
  std::unique_ptr<scr::TXmlQuery> query;
  std::string error;
  int rows = 0;
  std::string sql;

  // The steps run in order (connect, build the query on the bridge, shake hands, open the
  // instance), and each failure stops the setup with its own message.
  Session() {
    if (!bridge.Connect(Env("SCR_BENCH_HOST", "127.0.0.1"), Env("SCR_BENCH_PORT", ""))) {
      error = "no service (set SCR_BENCH_PORT and SCR_BENCH_INSTANCE)";
      return;
    }
    query = std::make_unique<scr::TXmlQuery>(bridge);
    query->ShakeHand();
    if (!query->OpenInstance(Env("SCR_BENCH_INSTANCE", "demo"), "", "")) {
      error = "cannot open the instance";
      return;
    }
    // atoi gives 0 for non-numeric text, which would then be used as the row count.
    rows = std::atoi(Env("SCR_BENCH_ROWS", "100000").c_str());
    sql = "select * from bench_package_rows";
    // The existing table is kept only when its count equals the wanted row count. value_or(-1)
    // makes a missing or non-integer cell never match, so the table is rebuilt.
    if (query->Select("select count(*) from bench_package_rows") == 0 &&
        query->ResultSet().Int(0, 0).value_or(-1) == rows)
      return;
    // The drop's result is ignored, so a first run without the table still goes on to create it.
    query->ExecSql("drop table bench_package_rows");
    query->ExecSql(
        "create table bench_package_rows (id integer primary key, name varchar(40), "
        "amount numeric(12,2), qty integer)");
    // The recursive CTE yields i = 1..rows. For rows = 3 that is ids 1, 2, 3, names 'name 1' to
    // 'name 3', amounts 1.25, 2.5, 3.75 and qty i % 97.
    if (query->ExecSql("insert into bench_package_rows select i, 'name ' || i, i * 1.25, i % 97 "
                       "from (with recursive n(i) as (select 1 union all select i + 1 from n "
                       "where i < " +
                       std::to_string(rows) + ") select i from n) s") != 0)
      error = "cannot fill bench_package_rows: " + query->Result().errorText;
  }
};

// A function-local static builds the session on the first benchmark's setup, outside any timed
// loop, and shares it with the other benchmark.
Session& TheSession() {
  static Session session;
  return session;
}

void BM_Select(benchmark::State& state) {
  Session& s = TheSession();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  // Each iteration runs the full query again; a failed call or a wrong row count marks the run as
  // skipped.
  for (auto _ : state) {
    if (s.query->Select(s.sql) != 0 || s.query->ResultSet().RowCount() != size_t(s.rows))
      state.SkipWithError("select failed");
  }
  // One item is one row, so items per second compare directly across the two benchmarks.
  state.SetItemsProcessed(state.iterations() * s.rows);
}

void BM_SelectPackage(benchmark::State& state) {
  Session& s = TheSession();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  for (auto _ : state) {
    if (s.query->SelectPackage(s.sql) != 0 || s.query->PackageSet().RowCount() != size_t(s.rows))
      state.SkipWithError("select package failed");
  }
  state.SetItemsProcessed(state.iterations() * s.rows);
}

// MinTime(2.0) keeps each benchmark running for at least two seconds of measured time.
BENCHMARK(BM_Select)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SelectPackage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
