// loadclient: the clients of bench/compare and bench/soak on the client layer.
//
// Key lookups (default), the counterpart of "pgbench -S":
//   loadclient -h HOST -p PORT -i INSTANCE [-c CLIENTS] [-T SECONDS] [--keys N]
//              [--sql "select abalance from pgbench_accounts where aid = {}"]
// Every client is one thread with its own connection (handshake, open instance),
// sending one SELECT after the other with a random key in place of "{}" and
// reading each answer completely, as the workbench does. It prints one line:
//   requests R errors E seconds S rps X median_us M mean_us A p99_us P
// A request counts as an error when the answer is not a success with exactly one
// row. Exit code 1 when any request failed or a client could not start.
//
// A packaged result: --package SQL runs one SELECT_PACKAGE, loads the dataset
// into the client's table and writes it to stdout as CSV (as qbsql --csv does);
// stderr gets "rows N seconds S".
//
// A document: --transfer FILE uploads FILE as a new document, downloads it into a
// temporary folder and compares the bytes; it prints
//   bytes B upload_s U download_s D
// Exit code 1 when a step failed or the bytes differ.
//
// The soak: --soak runs -c clients for -T seconds, each repeating a mix of
// operations and checking every answer: a 1-row SELECT by key; an UPDATE of the
// client's own row of soak_items (statement); a TRANSACTION that updates both
// counters of that row; a SELECT that reads the row back and must show exactly
// the updates made; a SELECT_PACKAGE of 500 rows of bench_rows; and, one time in
// --file-every, an upload of a 64 KiB document that is downloaded and compared.
// It prints one line per operation ("op NAME done N errors E") and a total
//   operations O errors E seconds S
// (an operation is one request, a packaged one with its follow-ups, or for
// "file" the requests of one upload and one download).
// and names the first failures on stderr. Exit code 1 when anything failed.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "client/DbProxySvBridge.h"
#include "client/Package.h"
#include "client/ResponseReader.h"
#include "client/XmlQuery.h"
#include "tools/qbsql/CsvFormatter.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string host = "127.0.0.1";
  std::string port = "6081";
  std::string instance;
  std::string user;
  std::string password;
  int clients = 1;
  double seconds = 10;
  int keys = 100000;
  std::string sql = "select abalance from pgbench_accounts where aid = {}";
  std::string packageSql;
  std::string transferFile;
  bool soak = false;
  int fileEvery = 20;
};

struct ClientResult {
  std::vector<int64_t> latenciesUs;
  int64_t errors = 0;
  bool started = false;
  std::string failure;
};

std::string WithKey(const std::string& sql, int key) {
  std::string out = sql;
  const size_t at = out.find("{}");
  if (at != std::string::npos) out.replace(at, 2, std::to_string(key));
  return out;
}

void RunClient(const Options& o, unsigned seed, std::atomic<int>& ready,
               const std::atomic<bool>& go, Clock::time_point& deadline, ClientResult& result) {
  scr::TdbProxySvBridge bridge;
  scr::TXmlQuery query(bridge);
  if (!bridge.Connect(o.host, o.port)) {
    result.failure = "cannot connect";
  } else if (!query.ShakeHand()) {
    result.failure = "no handshake";
  } else if (!query.OpenInstance(o.instance, o.user, o.password)) {
    result.failure = "cannot open instance " + o.instance;
  } else {
    result.started = true;
  }
  ready.fetch_add(1);
  while (!go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!result.started) return;

  std::mt19937 engine(seed);
  std::uniform_int_distribution<int> pick(1, o.keys);
  result.latenciesUs.reserve(1 << 16);
  while (Clock::now() < deadline) {
    const std::string sql = WithKey(o.sql, pick(engine));
    const auto start = Clock::now();
    const int code = query.Select(sql);
    const auto end = Clock::now();
    if (code != 0 || query.ResultSet().RowCount() != 1) {
      ++result.errors;
      if (!bridge.IsConnected()) break;
      continue;
    }
    result.latenciesUs.push_back(
        std::chrono::duration_cast<std::chrono::microseconds>(end - start).count());
  }
  query.SendDisconnect();
  bridge.Disconnect();
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One client connection with the instance open; nullptr (and a message) on failure.
std::unique_ptr<scr::TXmlQuery> OpenClient(const Options& o, scr::TdbProxySvBridge& bridge) {
  auto query = std::make_unique<scr::TXmlQuery>(bridge);
  bridge.SetTimeOut(300000);
  if (!bridge.Connect(o.host, o.port) || !query->ShakeHand() ||
      !query->OpenInstance(o.instance, o.user, o.password)) {
    std::cerr << "loadclient: cannot connect and open instance " << o.instance << '\n';
    return nullptr;
  }
  return query;
}

int RunPackage(const Options& o) {
  scr::TdbProxySvBridge bridge;
  auto query = OpenClient(o, bridge);
  if (!query) return 1;
  const auto start = Clock::now();
  const int code = query->SelectPackage(o.packageSql);
  if (code != 0) {
    std::cerr << "loadclient: SELECT_PACKAGE failed with code " << code << '\n';
    return 1;
  }
  scr::qbsql::CsvFormatter().Write(query->PackageSet(), std::cout);
  std::cout.flush();
  std::cerr << "rows " << query->PackageSet().RowCount() << " seconds " << SecondsSince(start)
            << '\n';
  query->SendDisconnect();
  return 0;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int RunTransfer(const Options& o) {
  namespace fs = std::filesystem;
  scr::TdbProxySvBridge bridge;
  auto query = OpenClient(o, bridge);
  if (!query) return 1;
  const fs::path file = fs::absolute(o.transferFile);
  const std::string base = file.parent_path().string() + "/";
  const auto start = Clock::now();
  int code = query->SendFile(file.string(), base, "", 1, false);
  const double upload = SecondsSince(start);
  if (code != 0) {
    std::cerr << "loadclient: upload failed with code " << code << '\n';
    return 1;
  }
  const std::string docId = query->Result().docId;
  const fs::path target =
      fs::temp_directory_path() / ("loadclient." + std::to_string(::getpid()) + "." + docId);
  fs::create_directories(target);
  std::string localPath;
  const auto middle = Clock::now();
  code = query->LoadFile(docId, 0, 1, target.string(), localPath);
  const double download = SecondsSince(middle);
  bool same = false;
  if (code == 0) same = ReadFile(localPath) == ReadFile(file);
  std::error_code ec;
  fs::remove_all(target, ec);
  query->SendDisconnect();
  if (code != 0 || !same) {
    std::cerr << "loadclient: download "
              << (code != 0 ? "failed with code " + std::to_string(code)
                            : std::string("differs from the upload"))
              << '\n';
    return 1;
  }
  std::printf("bytes %lld upload_s %.4f download_s %.4f\n",
              static_cast<long long>(fs::file_size(file)), upload, download);
  return 0;
}

// --- soak -------------------------------------------------------------------

enum SoakOp { kOpLookup, kOpUpdate, kOpTransaction, kOpReadBack, kOpPackage, kOpFile, kOpCount };
const char* const kSoakOpNames[kOpCount] = {"select",   "statement", "transaction",
                                            "readback", "package",   "file"};

struct SoakCounts {
  std::atomic<int64_t> done[kOpCount] = {};
  std::atomic<int64_t> errors[kOpCount] = {};
  std::mutex mutex;
  std::vector<std::string> failures;  // the first few, for the report

  void Fail(int op, int client, const std::string& what) {
    errors[op].fetch_add(1);
    std::lock_guard lock(mutex);
    if (failures.size() < 20) {
      failures.push_back(std::string(kSoakOpNames[op]) + " (client " + std::to_string(client) +
                         "): " + what);
    }
  }
};

// One request that the query object has no operation for (TRANSACTION): its
// error code, or the transport's code.
int Exchange(scr::TdbProxySvBridge& bridge, scr::TXmlQuery& query, scr::TPackage& package,
             std::string_view operation, std::string_view text) {
  query.SetRequestCounter(query.RequestCounter() + 1);
  package.SetVerifyCode(std::to_string(query.RequestCounter()));
  if (!bridge.SendPackage(package.BuildSql(operation, text))) return -1;
  std::string answer;
  if (const int code = bridge.ReceivePackage(answer); code != 0) return code;
  scr::ResponseReader reader;
  reader.ReadResponse(answer);
  if (reader.CheckCode() != package.VerifyCode()) return -10;
  return reader.Rec().errorCode;
}

void RunSoakClient(const Options& o, int id, const std::atomic<bool>& go,
                   const Clock::time_point& deadline, SoakCounts& counts) {
  namespace fs = std::filesystem;
  scr::TdbProxySvBridge bridge;
  auto query = OpenClient(o, bridge);
  while (!go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!query) {
    counts.Fail(kOpLookup, id, "could not connect and open the instance");
    return;
  }
  scr::TPackage package;
  std::mt19937 engine(static_cast<unsigned>(id) * 7919u + 1);
  std::uniform_int_distribution<int> key(1, o.keys);
  // The client's own row; the service's rows of other clients are not touched.
  int64_t n = 0;
  int64_t m = 0;
  if (query->ExecSql("delete from soak_items where id = " + std::to_string(id)) != 0 ||
      query->ExecSql("insert into soak_items (id, n, m) values (" + std::to_string(id) +
                     ", 0, 0)") != 0) {
    counts.Fail(kOpUpdate, id, "could not create its row");
    return;
  }
  const fs::path folder =
      fs::temp_directory_path() / ("soak." + std::to_string(::getpid()) + "." + std::to_string(id));
  fs::create_directories(folder / "back");
  const fs::path doc = folder / "doc.bin";
  std::string bytes(64 << 10, '\0');
  for (auto& b : bytes) b = static_cast<char>(engine());
  std::ofstream(doc, std::ios::binary) << bytes;

  const std::string row = " where id = " + std::to_string(id);
  for (int64_t round = 0; Clock::now() < deadline && bridge.IsConnected(); ++round) {
    int code = query->Select("select abalance from pgbench_accounts where aid = " +
                             std::to_string(key(engine)));
    if (code == 0 && query->ResultSet().RowCount() == 1) {
      counts.done[kOpLookup]++;
    } else {
      counts.Fail(kOpLookup, id, "code " + std::to_string(code));
    }

    code = query->ExecSql("update soak_items set n = n + 1" + row);
    if (code == 0) {
      ++n;
      counts.done[kOpUpdate]++;
    } else {
      counts.Fail(kOpUpdate, id, "code " + std::to_string(code));
    }

    code = Exchange(
        bridge, *query, package, "TRANSACTION",
        "update soak_items set n = n + 1" + row + "@@update soak_items set m = m + 1" + row + "@@");
    if (code == 0) {
      ++n;
      ++m;
      counts.done[kOpTransaction]++;
    } else {
      counts.Fail(kOpTransaction, id, "code " + std::to_string(code));
    }

    code = query->Select("select n, m from soak_items" + row);
    const auto& t = query->ResultSet();
    if (code == 0 && t.RowCount() == 1 && t.Int(0, 0) == n && t.Int(0, 1) == m) {
      counts.done[kOpReadBack]++;
    } else {
      counts.Fail(kOpReadBack, id,
                  "code " + std::to_string(code) + ", expected n " + std::to_string(n) + " m " +
                      std::to_string(m));
    }

    if (round % 4 == 0) {
      code = query->SelectPackage(
          "select id, qty, name, price, created, active from bench_rows "
          "where id <= 500 order by id");
      const auto& p = query->PackageSet();
      if (code == 0 && p.RowCount() == 500 && p.Int(499, 0) == 500) {
        counts.done[kOpPackage]++;
      } else {
        counts.Fail(kOpPackage, id, "code " + std::to_string(code));
      }
    }

    if (o.fileEvery > 0 && round % o.fileEvery == 0) {
      code = query->SendFile(doc.string(), folder.string() + "/", "", 1, false);
      std::string local;
      if (code == 0) {
        const std::string docId = query->Result().docId;
        code = query->LoadFile(docId, 0, 1, (folder / "back").string(), local);
      }
      if (code == 0 && ReadFile(local) == bytes) {
        counts.done[kOpFile]++;
      } else {
        counts.Fail(kOpFile, id,
                    code == 0 ? "downloaded bytes differ" : "code " + std::to_string(code));
      }
      if (!local.empty()) fs::remove(local);
    }
  }
  query->SendDisconnect();
  std::error_code ec;
  fs::remove_all(folder, ec);
}

int RunSoak(const Options& o) {
  SoakCounts counts;
  std::atomic<bool> go{false};
  Clock::time_point deadline{};
  std::vector<std::thread> threads;
  for (int i = 1; i <= o.clients; ++i) {
    threads.emplace_back(RunSoakClient, std::cref(o), i, std::cref(go), std::cref(deadline),
                         std::ref(counts));
  }
  const auto start = Clock::now();
  deadline =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  go.store(true);
  for (auto& t : threads) t.join();
  int64_t requests = 0;
  int64_t errors = 0;
  for (int op = 0; op < kOpCount; ++op) {
    std::printf("op %s done %lld errors %lld\n", kSoakOpNames[op],
                static_cast<long long>(counts.done[op].load()),
                static_cast<long long>(counts.errors[op].load()));
    requests += counts.done[op] + counts.errors[op];
    errors += counts.errors[op];
  }
  std::printf("operations %lld errors %lld seconds %.1f\n", static_cast<long long>(requests),
              static_cast<long long>(errors), SecondsSince(start));
  for (const auto& f : counts.failures) std::cerr << "loadclient: " << f << '\n';
  return errors == 0 ? 0 : 1;
}

int64_t Percentile(const std::vector<int64_t>& sorted, double p) {
  if (sorted.empty()) return 0;
  const auto at = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(at, sorted.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{"loadclient: key lookups on the data service from several clients at once"};
  app.set_help_flag("--help", "show this help and exit");
  app.add_option("-h,--host", o.host, "host of the data service")->capture_default_str();
  app.add_option("-p,--port", o.port, "port of the data service")->capture_default_str();
  app.add_option("-i,--instance", o.instance, "instance to open")->required();
  app.add_option("-U,--user", o.user, "user account for an instance that needs logon");
  app.add_option("--password", o.password, "password of the user");
  app.add_option("-c,--clients", o.clients, "concurrent clients")
      ->check(CLI::Range(1, 10000))
      ->capture_default_str();
  app.add_option("-T,--seconds", o.seconds, "duration of the load")
      ->check(CLI::Range(0.1, 86400.0))
      ->capture_default_str();
  app.add_option("--keys", o.keys, "keys are drawn from 1 to this")
      ->check(CLI::Range(1, 2000000000))
      ->capture_default_str();
  app.add_option("--sql", o.sql, "the query; {} stands for the key")->capture_default_str();
  app.add_option("--package", o.packageSql, "run this SELECT_PACKAGE once, write CSV to stdout");
  app.add_option("--transfer", o.transferFile, "upload this file, download and compare it")
      ->check(CLI::ExistingFile);
  app.add_flag("--soak", o.soak, "the soak mix of operations, checked");
  app.add_option("--file-every", o.fileEvery, "soak: upload and download every N rounds (0: never)")
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  if (o.soak) return RunSoak(o);
  if (!o.packageSql.empty()) return RunPackage(o);
  if (!o.transferFile.empty()) return RunTransfer(o);

  std::vector<ClientResult> results(static_cast<size_t>(o.clients));
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  Clock::time_point deadline{};
  std::random_device seeds;
  for (auto& result : results) {
    threads.emplace_back(RunClient, std::cref(o), seeds(), std::ref(ready), std::cref(go),
                         std::ref(deadline), std::ref(result));
  }
  while (ready.load() < o.clients) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto start = Clock::now();
  deadline =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  go.store(true);
  for (auto& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<int64_t> all;
  int64_t errors = 0;
  int failedClients = 0;
  for (const auto& r : results) {
    if (!r.started) {
      ++failedClients;
      std::cerr << "loadclient: a client did not start: " << r.failure << '\n';
    }
    all.insert(all.end(), r.latenciesUs.begin(), r.latenciesUs.end());
    errors += r.errors;
  }
  std::sort(all.begin(), all.end());
  int64_t total = 0;
  for (const int64_t v : all) total += v;
  const double mean = all.empty() ? 0.0 : static_cast<double>(total) / all.size();
  std::printf(
      "requests %zu errors %lld seconds %.3f rps %.1f median_us %lld mean_us %.0f p99_us %lld\n",
      all.size(), static_cast<long long>(errors), elapsed,
      static_cast<double>(all.size()) / elapsed, static_cast<long long>(Percentile(all, 0.5)), mean,
      static_cast<long long>(Percentile(all, 0.99)));
  return errors == 0 && failedClients == 0 ? 0 : 1;
}
