// The metrics endpoint of the real scrivanesrv with the real tools around it:
// qbsql makes requests, promtool checks the exposition text, Prometheus scrapes
// it, and HAProxy's health check takes a service whose database is unreachable
// out of rotation. Prometheus and HAProxy run on free loopback ports and end
// with the test.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/HttpEndpoint.h"
#include "service_Support.h"

namespace scr::test {
namespace {

// Stages scrivanesrv services with a metrics port, drives them with the qbsql tool, and checks
// what the metrics and health endpoints report, both directly and through outside programs. Child
// spawns a program with its output sent to a file and stops it when it goes out of scope;
// RunProgram waits for one to finish and returns its exit code and output. MonitoredService writes
// its instance files into a StagedService before Start, so the service finds them when it starts.
// Prometheus and HAProxy get generated configs in the staged root and are looked up in three fixed
// folders. A missing program fails its test rather than skipping it.
bool Installed(const std::string& program) {
  for (const char* folder : {"/usr/bin", "/usr/sbin", "/usr/local/bin"})
    if (fs::exists(fs::path(folder) / program)) return true;
  return false;
}

// Returns the full path from the first of the three folders that holds the program, or else the
// bare name. posix_spawn does not search PATH, so a bare name not found in the working folder
// makes the Child's spawn fail and leaves pid_ at -1.
std::string Which(const std::string& program) {
  for (const char* folder : {"/usr/bin", "/usr/sbin", "/usr/local/bin"})
    if (fs::exists(fs::path(folder) / program)) return (fs::path(folder) / program).string();
  return program;
}

// Writes in binary mode so the CR LF line ends of instance files stay as written; a file that
// cannot be opened is left unwritten without any error.
void WriteFile(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// A file that cannot be read gives an empty string, so a run whose output file is missing shows
// empty output.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// A program started by the test, its output in a file, ended (SIGTERM) with the test.
class Child {
 public:
  Child(const std::vector<std::string>& args, const fs::path& output,
        const fs::path& input = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from input and standard output goes to output, created or truncated.
    // Standard error is then duplicated onto it, so the one file holds both streams interleaved.
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // argv needs writable char pointers, so the arguments are copied into a local vector whose
    // buffers live until posix_spawn returns.
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // all[0] is taken as a path and the test's own environment is passed on; on failure pid_ is
    // set to -1 so Wait and Stop do nothing.
    if (posix_spawn(&pid_, all[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { Stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Waits for the end; the exit code, -1 when killed.
  int Wait() {
    int status = 0;
    // Returns -1 at once if the spawn failed or the child was already reaped.
    if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
    // Clearing pid_ after reaping keeps the destructor's Stop from signalling a pid that may since
    // have been reused.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // The child gets the WaitUntil limit of 10000 to exit after SIGTERM; otherwise it is killed
    // and reaped with a blocking wait so no zombie is left.
    if (!WaitUntil([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, 10000)) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Result of a program run to its end: the exit code as Child::Wait gives it (-1 when killed or
// never started) and the combined output.
struct Ran {
  int exitCode = -1;
  std::string output;
};

Ran RunProgram(const std::vector<std::string>& args, const fs::path& scratch,
               const fs::path& input = "/dev/null") {
  // Every run truncates the same scratch/run.out, so the output is read only after Wait, and runs
  // sharing a scratch folder must not overlap.
  const fs::path output = scratch / "run.out";
  Child child(args, output, input);
  Ran ran;
  ran.exitCode = child.Wait();
  ran.output = ReadFile(output);
  return ran;
}

// An instance of database kind 8 (SQLite file <name>.db) or 9 (PostgreSQL).
void WriteInstance(const fs::path& folder, const std::string& name, int kind,
                   const std::string& server, const std::string& database) {
  // The instance file uses CR LF line ends, dbuser none with an empty password, and a dataset file
  // named after the instance.
  WriteFile(folder / (name + ".xml"),
            "<instance instancename=\"" + name +
                "\"  note=\"test\" securitylevel=\"0\" wantverify=\"false\" realsync=\"false\" "
                "datasetfile=\"" +
                name + "_sln.xml\">\r\n  <database dbtype=\"" + std::to_string(kind) +
                "\"  dbserver=\"" + server + "\" dbname=\"" + database +
                "\" dbuser=\"none\" dbpassword=\"\" trantimeout=\"0\">\r\n  </database>\r\n"
                "  <filestore storepath=\"\"  autcreatefolder=\"false\" createfoldbyuser=\"false\" "
                "defaultpath=\"\" storemode=\"0\">\r\n  </filestore>\r\n</instance>\r\n");
}

void WriteSqliteInstance(const fs::path& folder, const std::string& name) {
  WriteInstance(folder, name, 8, "", name + ".db");
}

// A PostgreSQL instance whose server is a loopback port nothing listens on.
void WriteUnreachableInstance(const fs::path& folder, const std::string& name) {
  WriteInstance(folder, name, 9, "127.0.0.1:" + std::to_string(FreePort()), "none");
}

// A staged service with MetricsPort; its instance "demo" is a SQLite database or
// (unreachable) a PostgreSQL server that is not there; "down" is always the latter.
struct MonitoredService {
  // reachable decides the kind of demo: a SQLite file filled through the sqlite3 program, or a
  // PostgreSQL instance on an unused port.
  explicit MonitoredService(bool reachable = true) {
    const fs::path instances = service.Root() / "instances";
    if (reachable) {
      WriteSqliteInstance(instances, "demo");
      WriteFile(instances / "demo.sql",
                "create table t(a int, b text);\n"
                "insert into t values (1, 'x'), (2, 'y');\n");
      // sqlite3 reads demo.sql as its standard input; its exit code is not checked here.
      RunProgram({Which("sqlite3"), (instances / "demo.db").string()}, service.Root(),
                 instances / "demo.sql");
    } else {
      WriteUnreachableInstance(instances, "demo");
    }
    WriteUnreachableInstance(instances, "down");
    // instance.ini lists both instance files, so every MonitoredService serves both demo and down.
    WriteFile(instances / "instance.ini", "demo.xml\r\ndown.xml\r\n");
    metricsPort = FreePort();
    // The metrics port is picked and set as a service parameter before Start runs.
    service.SetParam("MetricsPort", std::to_string(metricsPort));
  }

  // True only when the service's start command exits with 0.
  bool Start() { return service.Command({"start"}).exitCode == 0; }

  HttpEndpoint::Answer Get(const std::string& path) const {
    HttpEndpoint::Answer answer;
    std::string error;
    // A transport failure gives status 0, which no expectation of 200 or 503 accepts; the error
    // text is dropped.
    if (!HttpGet("127.0.0.1", metricsPort, path, 10, answer, error)) answer.status = 0;
    return answer;
  }

  // The port overload lets a client go through another listener, such as HAProxy's front port.
  // Output is collected as run.out in the service's root.
  Ran Qbsql(uint16_t port, const std::string& instance, const std::string& sql) const {
    return RunProgram({(fs::path(SCR_BINARY_DIR) / "tools" / "qbsql").string(), "-h", "127.0.0.1",
                       "-p", std::to_string(port), "-i", instance, "-q", "-c", sql},
                      service.Root());
  }
  Ran Qbsql(const std::string& instance, const std::string& sql) const {
    return Qbsql(service.Port(), instance, sql);
  }

  StagedService service;
  uint16_t metricsPort = 0;
};

// Four qbsql runs, three good SELECTs and one naming an unknown column, give the counts checked
// below: four connections, four instance opens and one database error.
TEST(MetricsService, CountsRequestsReportsHealthAndPassesPromtool) {
  MonitoredService monitored;
  ASSERT_TRUE(monitored.Start());
  EXPECT_EQ(monitored.Get("/health").status, 200);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(monitored.Qbsql("demo", "select * from t").exitCode, 0);
  EXPECT_NE(monitored.Qbsql("demo", "select nothing from t").exitCode, 0);

  // A worker counts a request after its answer went out, so the figures are read
  // once the last client's connection has ended.
  HttpEndpoint::Answer metrics;
  // The leading newline anchors the match to the start of a line, so only the plain gauge name
  // matches. The last body is printed if the wait times out.
  ASSERT_TRUE(WaitUntil([&] {
    metrics = monitored.Get("/metrics");
    return metrics.body.find("\nscrivane_connections_open 0\n") != std::string::npos;
  })) << metrics.body;
  ASSERT_EQ(metrics.status, 200);
  EXPECT_EQ(metrics.contentType, "text/plain; version=0.0.4; charset=utf-8");
  // Each line ends in a newline so a count such as 3 cannot match 30. The instance count of 12 is
  // more than the four SELECTs plus four opens, so other requests of each run are counted there
  // too.
  for (const char* line :
       {"scrivane_requests_total{operation=\"SELECT\",result=\"success\"} 3\n",
        "scrivane_requests_total{operation=\"SELECT\",result=\"fail\"} 1\n",
        "scrivane_requests_total{operation=\"OPEN_INSTANCE\",result=\"success\"} 4\n",
        "scrivane_connections_accepted_total 4\n",
        "scrivane_instance_requests_total{instance=\"demo\"} 12\n",
        "scrivane_instance_database_errors_total{instance=\"demo\"} 1\n",
        "scrivane_statements_cancelled_total 0\n",
        "scrivane_instance_database_reachable{instance=\"demo\"} 1\n"})
    EXPECT_NE(metrics.body.find(line), std::string::npos) << line << metrics.body;

  // promtool check metrics reads the exposition text from standard input, here the saved
  // metrics.txt, and its output is shown on failure.
  if (Installed("promtool")) {
    const fs::path text = monitored.service.Root() / "metrics.txt";
    WriteFile(text, metrics.body);
    const Ran checked =
        RunProgram({Which("promtool"), "check", "metrics"}, monitored.service.Root(), text);
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
  } else {
    // A missing promtool is reported as a failure, not a skip, and the checks below still run.
    ADD_FAILURE() << "promtool is not installed (scripts/bootstrap installs prometheus)";
  }

  // An instance whose database cannot be reached makes the service unhealthy.
  EXPECT_NE(monitored.Qbsql("down", "select 1").exitCode, 0);
  const HttpEndpoint::Answer health = monitored.Get("/health");
  EXPECT_EQ(health.status, 503);
  EXPECT_NE(health.body.find("instance down: last database contact failed"), std::string::npos)
      << health.body;

  // The status command's JSON must still show the service running while unhealthy, and must
  // include the request counters.
  const CommandResult status = monitored.service.Command({"status", "--json"});
  EXPECT_EQ(status.exitCode, 0);
  for (const char* part : {"\"state\": \"running\"", "\"healthy\": false",
                           "\"scrivane_requests_total\": [", "\"operation\": \"SELECT\""})
    EXPECT_NE(status.output.find(part), std::string::npos) << part << status.output;
}

// Prometheus scrapes the metrics port every second; the test waits until its query API reports the
// two SELECTs made after it started.
TEST(MetricsService, PrometheusScrapesTheRequestCounter) {
  if (!Installed("prometheus")) GTEST_FAIL() << "prometheus is not installed (scripts/bootstrap)";
  MonitoredService monitored;
  ASSERT_TRUE(monitored.Start());
  const fs::path root = monitored.service.Root();
  const uint16_t prometheusPort = FreePort();
  WriteFile(root / "prometheus.yml",
            "global:\n  scrape_interval: 1s\n"
            "scrape_configs:\n  - job_name: scrivane\n    static_configs:\n"
            "      - targets: ['127.0.0.1:" +
                std::to_string(monitored.metricsPort) + "']\n");
  // Data goes to a tsdb folder in the staged root and the web API to a free loopback port. Both
  // output streams go to prometheus.log, which is printed if the wait fails.
  Child prometheus({Which("prometheus"), "--config.file=" + (root / "prometheus.yml").string(),
                    "--storage.tsdb.path=" + (root / "tsdb").string(),
                    "--web.listen-address=127.0.0.1:" + std::to_string(prometheusPort)},
                   root / "prometheus.log");
  for (int i = 0; i < 2; ++i) ASSERT_EQ(monitored.Qbsql("demo", "select * from t").exitCode, 0);

  // A URL-encoded PromQL selector on scrivane_requests_total by operation SELECT.
  const std::string query =
      "/api/v1/query?query=scrivane_requests_total%7Boperation%3D%22SELECT%22%7D";
  std::string last;
  const bool seen = WaitUntil(
      [&] {
        HttpEndpoint::Answer answer;
        std::string error;
        // Connection failures while Prometheus is still starting just count as a failed attempt
        // and are retried.
        if (!HttpGet("127.0.0.1", prometheusPort, query, 5, answer, error)) return false;
        last = answer.body;
        // A sample's value is the last element of its pair, as a quoted string, so the match needs
        // a series whose value is exactly 2.
        return answer.status == 200 && last.find("\"result\":\"success\"") != std::string::npos &&
               last.find(",\"2\"]") != std::string::npos;
      },
      90000);
  EXPECT_TRUE(seen) << last << ReadFile(root / "prometheus.log");
  prometheus.Stop();
}

// Two services behind HAProxy in TCP mode, each health-checked over HTTP on its metrics port. The
// one whose demo database is unreachable must be marked DOWN after a client's failed open, and
// after that every client must reach the other.
TEST(MetricsService, HaproxyHealthCheckTakesAServiceWithoutItsDatabaseOut) {
  if (!Installed("haproxy")) GTEST_FAIL() << "haproxy is not installed (scripts/bootstrap)";
  MonitoredService good;
  MonitoredService broken(false);
  ASSERT_TRUE(good.Start());
  ASSERT_TRUE(broken.Start());
  const fs::path root = good.service.Root();
  const uint16_t front = FreePort();
  // inter 200ms fall 1 rise 2 checks every 200 ms; one failed check marks a server DOWN and two
  // passes bring it back UP. Checks go to the metrics port, while client traffic goes to the
  // service port.
  WriteFile(root / "haproxy.cfg",
            "defaults\n    mode tcp\n    timeout connect 2s\n    timeout client 60s\n"
            "    timeout server 60s\n\n"
            "frontend clients\n    bind 127.0.0.1:" +
                std::to_string(front) +
                "\n    default_backend services\n\n"
                "backend services\n    balance roundrobin\n"
                "    option httpchk GET /health\n    http-check expect status 200\n"
                "    server good 127.0.0.1:" +
                std::to_string(good.service.Port()) + " check port " +
                std::to_string(good.metricsPort) +
                " inter 200ms fall 1 rise 2\n"
                "    server broken 127.0.0.1:" +
                std::to_string(broken.service.Port()) + " check port " +
                std::to_string(broken.metricsPort) + " inter 200ms fall 1 rise 2\n");
  // -db keeps HAProxy in the foreground, so Child can stop it and its messages, server state
  // changes among them, land in haproxy.log.
  Child haproxy({Which("haproxy"), "-f", (root / "haproxy.cfg").string(), "-db"},
                root / "haproxy.log");
  // Waits until the front end forwards a query to a server that answers; with round robin, retries
  // cover attempts that land on broken.
  ASSERT_TRUE(WaitUntil([&] { return good.Qbsql(front, "demo", "select 1").exitCode == 0; }));

  // Both start healthy (the broken one's database was never asked); a client
  // sent there fails to open the instance, and the check then says why.
  ASSERT_TRUE(WaitUntil([&] {
    // An attempt may be sent to broken, and its failed open of demo is what turns broken's health
    // to 503, so the query's own result is ignored.
    good.Qbsql(front, "demo", "select 1");
    return broken.Get("/health").status == 503;
  }));
  EXPECT_NE(broken.Get("/health").body.find("instance demo"), std::string::npos);
  // HAProxy logs the state change only after a check sees the 503.
  ASSERT_TRUE(WaitUntil([&] {
    return ReadFile(root / "haproxy.log").find("broken is DOWN") != std::string::npos;
  })) << ReadFile(root / "haproxy.log");

  // From then on every client goes to the service whose database answers.
  for (int i = 0; i < 6; ++i) {
    // With broken DOWN, round robin has only good left, so all six runs must succeed.
    const Ran ran = good.Qbsql(front, "demo", "select * from t");
    EXPECT_EQ(ran.exitCode, 0) << ran.output;
  }
  EXPECT_EQ(good.Get("/health").status, 200);
  haproxy.Stop();
}

}  // namespace
}  // namespace scr::test
