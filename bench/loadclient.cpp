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
// --reconnect (soak): a client whose connection is lost connects again and goes
// on; its row must then hold every answered update ("reconnects R interrupted I").
// --docs-out FILE (soak) lists the stored documents; --fetch FILE downloads each
// of them, compares it with what its client stored and checks that the ids differ:
//   documents N distinct D fetched F differing X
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
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "client/DbProxySvBridge.h"
#include "client/Package.h"
#include "client/ResponseReader.h"
#include "client/TlsSettings.h"
#include "client/XmlQuery.h"
#include "protocol/CompressLevel.h"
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
  bool reconnect = false;
  std::string docsOut;
  std::string fetchList;
  std::string tlsCa;  // connect with TLS, the service's certificate checked against it
  scr::CompressLevel compressLevel;  // of the requests
};

// Connects over TLS when asked; the TLS settings are made once for all clients.
bool Connect(const Options& o, scr::TdbProxySvBridge& bridge) {
  static const std::shared_ptr<const scr::TlsContext> tls = [&] {
    if (o.tlsCa.empty()) return std::shared_ptr<const scr::TlsContext>();
    scr::TTlsSettings settings;
    settings.mode = scr::TTlsSettings::Mode::VerifyFull;
    settings.caFile = o.tlsCa;
    std::string error;
    auto context = settings.MakeContext(error);
    if (!context) std::cerr << "loadclient: " << error << "\n";
    return context;
  }();
  if (!o.tlsCa.empty() && !tls) return false;
  bridge.SetTls(tls);
  return bridge.Connect(o.host, o.port);
}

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
  bridge.SetCompressLevel(o.compressLevel);
  if (!Connect(o, bridge)) {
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
  bridge.SetCompressLevel(o.compressLevel);
  if (!Connect(o, bridge) || !query->ShakeHand() ||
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
  std::atomic<int64_t> reconnects{0};
  std::atomic<int64_t> interrupted{0};
  std::mutex mutex;
  std::vector<std::string> failures;                   // the first few, for the report
  std::vector<std::pair<std::string, int>> documents;  // stored: id and client

  void Fail(int op, int client, const std::string& what) {
    errors[op].fetch_add(1);
    std::lock_guard lock(mutex);
    if (failures.size() < 20) {
      failures.push_back(std::string(kSoakOpNames[op]) + " (client " + std::to_string(client) +
                         "): " + what);
    }
  }
  void Stored(const std::string& docId, int client) {
    std::lock_guard lock(mutex);
    documents.emplace_back(docId, client);
  }
};

// The 64 KiB document of one soak client: the same bytes in every run, so that
// another process can check a download (--fetch).
std::string DocumentBytes(int client) {
  std::mt19937 engine(static_cast<unsigned>(client) * 7919u + 1);
  std::string bytes(64 << 10, '\0');
  for (auto& b : bytes) b = static_cast<char>(engine());
  return bytes;
}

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

// One soak client: its connection, its row of soak_items and what it knows of
// that row. With --reconnect a lost connection is opened again (through a proxy
// that is another service) and the row is checked: it must hold every update that
// was answered, and at most the ones that were under way when the connection went.
class SoakClient {
 public:
  SoakClient(const Options& o, int id, SoakCounts& counts)
      : o_(o), id_(id), counts_(counts), row_(" where id = " + std::to_string(id)) {}

  bool Open() {
    bridge_ = std::make_unique<scr::TdbProxySvBridge>();
    query_ = OpenClient(o_, *bridge_);
    return query_ != nullptr;
  }
  bool Connected() const { return bridge_ && bridge_->IsConnected(); }
  scr::TXmlQuery& Query() { return *query_; }
  scr::TdbProxySvBridge& Bridge() { return *bridge_; }
  const std::string& Row() const { return row_; }

  // After a failed request: an error of the request, or (connection lost, and
  // --reconnect) an interruption whose updates may or may not have been made.
  bool Interrupted(int64_t maybeN, int64_t maybeM) {
    if (!o_.reconnect || Connected()) return false;
    counts_.interrupted++;
    unsureN_ += maybeN;
    unsureM_ += maybeM;
    return true;
  }
  void Answered(int64_t dn, int64_t dm) {
    n_ += dn;
    m_ += dm;
  }

  // Opens the connection again (bounded) and takes up the row as it is found.
  bool Reconnect(const Clock::time_point& deadline) {
    const auto giveUp = std::max(deadline, Clock::now() + std::chrono::seconds(30));
    while (Clock::now() < giveUp) {
      if (Open()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (!Connected()) {
      counts_.Fail(kOpLookup, id_, "could not connect again");
      return false;
    }
    counts_.reconnects++;
    const int code = query_->Select("select n, m from soak_items" + row_);
    const auto& t = query_->ResultSet();
    if (code != 0 || t.RowCount() != 1) {
      counts_.Fail(kOpReadBack, id_,
                   "row not read after reconnecting: code " + std::to_string(code));
      return false;
    }
    const int64_t n = t.Int(0, 0).value_or(-1);
    const int64_t m = t.Int(0, 1).value_or(-1);
    if (!Admits(n, m)) {
      counts_.Fail(kOpReadBack, id_,
                   "after reconnecting n " + std::to_string(n) + " m " + std::to_string(m) +
                       ", answered n " + std::to_string(n_) + " m " + std::to_string(m_));
    }
    // An update under way on the lost service's database session may still commit
    // after this read: what has not shown yet stays possible.
    unsureN_ = std::max<int64_t>(0, n_ + unsureN_ - n);
    unsureM_ = std::max<int64_t>(0, m_ + unsureM_ - m);
    n_ = n;
    m_ = m;
    return true;
  }
  bool RowIs() {
    const int code = query_->Select("select n, m from soak_items" + row_);
    const auto& t = query_->ResultSet();
    if (code == 0 && t.RowCount() == 1) {
      const int64_t n = t.Int(0, 0).value_or(-1);
      const int64_t m = t.Int(0, 1).value_or(-1);
      if (Admits(n, m)) {
        // A late commit of an interrupted update is taken up once it shows.
        unsureN_ -= n - n_;
        unsureM_ -= m - m_;
        n_ = n;
        m_ = m;
        return true;
      }
    }
    if (!Interrupted(0, 0)) {
      counts_.Fail(kOpReadBack, id_,
                   "code " + std::to_string(code) + ", expected n " + std::to_string(n_) + " m " +
                       std::to_string(m_));
    }
    return false;
  }

 private:
  // Whether the row's values agree with every answered update and at most the
  // interrupted ones.
  bool Admits(int64_t n, int64_t m) const {
    return n >= n_ && n <= n_ + unsureN_ && m >= m_ && m <= m_ + unsureM_;
  }

  const Options& o_;
  int id_;
  SoakCounts& counts_;
  std::string row_;
  std::unique_ptr<scr::TdbProxySvBridge> bridge_;
  std::unique_ptr<scr::TXmlQuery> query_;
  int64_t n_ = 0, m_ = 0;              // answered updates
  int64_t unsureN_ = 0, unsureM_ = 0;  // updates under way when a connection went
};

void RunSoakClient(const Options& o, int id, const std::atomic<bool>& go,
                   const Clock::time_point& deadline, SoakCounts& counts) {
  namespace fs = std::filesystem;
  SoakClient client(o, id, counts);
  const bool opened = client.Open();
  while (!go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!opened) {
    counts.Fail(kOpLookup, id, "could not connect and open the instance");
    return;
  }
  scr::TPackage package;
  std::mt19937 engine(static_cast<unsigned>(id) * 7919u + 1);
  std::uniform_int_distribution<int> key(1, o.keys);
  // The client's own row; the service's rows of other clients are not touched.
  if (client.Query().ExecSql("delete from soak_items where id = " + std::to_string(id)) != 0 ||
      client.Query().ExecSql("insert into soak_items (id, n, m) values (" + std::to_string(id) +
                             ", 0, 0)") != 0) {
    counts.Fail(kOpUpdate, id, "could not create its row");
    return;
  }
  const fs::path folder =
      fs::temp_directory_path() / ("soak." + std::to_string(::getpid()) + "." + std::to_string(id));
  fs::create_directories(folder / "back");
  const fs::path doc = folder / "doc.bin";
  const std::string bytes = DocumentBytes(id);
  std::ofstream(doc, std::ios::binary) << bytes;

  const std::string& row = client.Row();
  for (int64_t round = 0; Clock::now() < deadline; ++round) {
    if (!client.Connected() && !(o.reconnect && client.Reconnect(deadline))) break;
    auto& query = client.Query();
    int code = query.Select("select abalance from pgbench_accounts where aid = " +
                            std::to_string(key(engine)));
    if (code == 0 && query.ResultSet().RowCount() == 1) {
      counts.done[kOpLookup]++;
    } else if (!client.Interrupted(0, 0)) {
      counts.Fail(kOpLookup, id, "code " + std::to_string(code));
    }
    if (!client.Connected()) continue;

    code = query.ExecSql("update soak_items set n = n + 1" + row);
    if (code == 0) {
      client.Answered(1, 0);
      counts.done[kOpUpdate]++;
    } else if (!client.Interrupted(1, 0)) {
      counts.Fail(kOpUpdate, id, "code " + std::to_string(code));
    }
    if (!client.Connected()) continue;

    code = Exchange(
        client.Bridge(), query, package, "TRANSACTION",
        "update soak_items set n = n + 1" + row + "@@update soak_items set m = m + 1" + row + "@@");
    if (code == 0) {
      client.Answered(1, 1);
      counts.done[kOpTransaction]++;
    } else if (!client.Interrupted(1, 1)) {
      counts.Fail(kOpTransaction, id, "code " + std::to_string(code));
    }
    if (!client.Connected()) continue;

    if (client.RowIs()) counts.done[kOpReadBack]++;
    if (!client.Connected()) continue;

    if (round % 4 == 0) {
      code = query.SelectPackage(
          "select id, qty, name, price, created, active from bench_rows "
          "where id <= 500 order by id");
      const auto& p = query.PackageSet();
      if (code == 0 && p.RowCount() == 500 && p.Int(499, 0) == 500) {
        counts.done[kOpPackage]++;
      } else if (!client.Interrupted(0, 0)) {
        counts.Fail(kOpPackage, id, "code " + std::to_string(code));
      }
      if (!client.Connected()) continue;
    }

    if (o.fileEvery > 0 && round % o.fileEvery == 0) {
      code = query.SendFile(doc.string(), folder.string() + "/", "", 1, false);
      std::string local;
      if (code == 0) {
        const std::string docId = query.Result().docId;
        counts.Stored(docId, id);
        code = query.LoadFile(docId, 0, 1, (folder / "back").string(), local);
      }
      if (code == 0 && ReadFile(local) == bytes) {
        counts.done[kOpFile]++;
      } else if (!client.Interrupted(0, 0)) {
        counts.Fail(kOpFile, id,
                    code == 0 ? "downloaded bytes differ" : "code " + std::to_string(code));
      }
      if (!local.empty()) fs::remove(local);
    }
  }
  if (client.Connected()) {
    // Every answered update is in the row at the end.
    if (o.reconnect && client.RowIs()) counts.done[kOpReadBack]++;
    client.Query().SendDisconnect();
  }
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
  if (o.reconnect) {
    std::printf("reconnects %lld interrupted %lld\n",
                static_cast<long long>(counts.reconnects.load()),
                static_cast<long long>(counts.interrupted.load()));
  }
  if (!o.docsOut.empty()) {
    std::ofstream out(o.docsOut);
    for (const auto& [docId, client] : counts.documents) out << docId << ' ' << client << '\n';
  }
  for (const auto& f : counts.failures) std::cerr << "loadclient: " << f << '\n';
  return errors == 0 ? 0 : 1;
}

// --fetch: every document of a --docs-out list downloaded and compared with the
// bytes its client stored; the ids must all differ.
int RunFetch(const Options& o) {
  namespace fs = std::filesystem;
  std::ifstream in(o.fetchList);
  std::vector<std::pair<std::string, int>> documents;
  std::string docId;
  int client = 0;
  while (in >> docId >> client) documents.emplace_back(docId, client);
  std::set<std::string> ids;
  for (const auto& d : documents) ids.insert(d.first);

  scr::TdbProxySvBridge bridge;
  auto query = OpenClient(o, bridge);
  if (!query) return 1;
  const fs::path folder = fs::temp_directory_path() / ("fetch." + std::to_string(::getpid()));
  fs::create_directories(folder);
  int64_t same = 0;
  std::vector<std::string> failures;
  for (const auto& [id, owner] : documents) {
    std::string local;
    const int code = query->LoadFile(id, 0, 1, folder.string(), local);
    if (code == 0 && ReadFile(local) == DocumentBytes(owner)) {
      ++same;
    } else if (failures.size() < 10) {
      failures.push_back(id + ": " + (code == 0 ? "bytes differ" : "code " + std::to_string(code)));
    }
    if (!local.empty()) fs::remove(local);
  }
  query->SendDisconnect();
  std::error_code ec;
  fs::remove_all(folder, ec);
  std::printf("documents %zu distinct %zu fetched %lld differing %lld\n", documents.size(),
              ids.size(), static_cast<long long>(same),
              static_cast<long long>(documents.size() - same));
  for (const auto& f : failures) std::cerr << "loadclient: " << f << '\n';
  return same == static_cast<int64_t>(documents.size()) && ids.size() == documents.size() ? 0 : 1;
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
  app.add_option("--tls-ca", o.tlsCa, "connect with TLS, trusting the CA certificates of FILE");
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
  app.add_flag("--reconnect", o.reconnect,
               "soak: open a lost connection again and check the client's row");
  app.add_option("--docs-out", o.docsOut, "soak: write the stored documents' ids to this file");
  app.add_option("--fetch", o.fetchList, "download the documents of a --docs-out file, compare")
      ->check(CLI::ExistingFile);
  std::string compressLevel = "auto";
  app.add_option("--compress-level", compressLevel, "compression of the requests: auto or 0 to 9")
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  if (const auto level = scr::CompressLevel::Parse(compressLevel)) {
    o.compressLevel = *level;
  } else {
    std::cerr << "loadclient: --compress-level: auto or a digit 0 to 9\n";
    return 2;
  }
  if (o.soak) return RunSoak(o);
  if (!o.fetchList.empty()) return RunFetch(o);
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
