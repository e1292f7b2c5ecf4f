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
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "client/DbProxySvBridge.h"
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
  CLI11_PARSE(app, argc, argv);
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
