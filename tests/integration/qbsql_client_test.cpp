// The qbsql program against the real scrivanesrv: a staged service folder with the
// demo instances (the SQLite data of scripts/demo), a logon account, and qbsql run
// as a separate process with its output and exit code checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../client/LoopbackPeer.h"
#include "../client/ResponseText.h"
#include "common/TextCodec.h"
#include "protocol/Operation.h"
#include "protocol/PackageChannel.h"
#include "protocol/RequestParser.h"
#include "protocol/ResultInfo.h"
#include "protocol/ZlibCodec.h"
#include "service_Support.h"
#include "tools/qbsql/QbsqlSession.h"

namespace scr::test {
namespace {

// exitCode stays -1 whenever no normal exit is seen: a pipe that could not be made, a spawn that
// failed, or a child ended by a signal.
struct QbsqlResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Reads the whole file in binary mode; a file that cannot be opened yields an empty string, which
// CreateDatabase checks for.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Binary mode keeps the "\r\n" endings of the instance and user files byte for byte, and an
// existing file is overwritten.
void WriteFile(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Creates a SQLite database from a script of scripts/demo.
void CreateDatabase(const fs::path& file, const std::string& script) {
  // An ASSERT here returns only from this function, so the caller carries on after a failure; the
  // unique_ptr closes the handle on every path, including those early returns.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
  char* error = nullptr;
  const std::string sql = ReadFile(fs::path(SCR_SOURCE_DIR) / "scripts" / "demo" / script);
  ASSERT_FALSE(sql.empty()) << script;
  // sqlite3_exec runs every statement of the script in order and stops at the first one that
  // fails, leaving its message in error.
  ASSERT_EQ(sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
}

// The database name is name + ".db", the same file that CreateDatabase fills, and wantVerify
// becomes the wantverify attribute; the tests expect the instance written with true to ask for a
// logon.
void WriteInstance(const fs::path& folder, const std::string& name, bool wantVerify) {
  WriteFile(folder / (name + ".xml"),
            "<instance instancename=\"" + name +
                "\"  note=\"test\" securitylevel=\"0\" wantverify=\"" +
                (wantVerify ? "true" : "false") + "\" realsync=\"false\" datasetfile=\"" + name +
                "_sln.xml\">\r\n"
                "  <database dbtype=\"8\"  dbserver=\"\" dbname=\"" +
                name +
                ".db\" dbuser=\"\" dbpassword=\"\" trantimeout=\"0\">\r\n"
                "  </database>\r\n"
                "  <filestore storepath=\"\"  autcreatefolder=\"false\" createfoldbyuser=\"false\" "
                "defaultpath=\"\" storemode=\"0\">\r\n"
                "  </filestore>\r\n"
                "</instance>\r\n");
}

// Runs qbsql with the arguments; stdin from the given text (empty: /dev/null).
QbsqlResult RunQbsql(const std::vector<std::string>& args, const std::vector<std::string>& env,
                     const std::string& input = {}) {
  const fs::path program = fs::path(SCR_BINARY_DIR) / "tools" / "qbsql";
  // The process id in the name keeps parallel test processes apart. An empty input writes an empty
  // file, so qbsql reads end of file at once on its standard input.
  const fs::path inputFile =
      fs::temp_directory_path() / ("qbsql_input_" + std::to_string(::getpid()) + ".sql");
  WriteFile(inputFile, input);
  int out[2];
  int err[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child. The copies that dup2 makes on 1 and 2
  // do not carry the flag, so they survive the exec.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's descriptor 0 is opened on the input file, so qbsql never sees a terminal on stdin.
  posix_spawn_file_actions_addopen(&actions, 0, inputFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // argv[0] is the program path, followed by the caller's arguments.
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // data() gives the mutable char* that posix_spawn takes; all has to outlive the spawn call.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The environment is copied because envp needs mutable pointers. The child gets only these
  // entries and inherits none of the test's own variables.
  std::vector<std::string> environment = env;
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn reports failure through its return value, not errno; a non-zero value skips both
  // the read loop and waitpid.
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  // The parent closes its write ends just above; otherwise read would never return 0 and the loop
  // would wait out the poll timeout.
  QbsqlResult result;
  // Both pipes are polled together, so a child that fills one pipe cannot block while the parent
  // is reading the other.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  // The loop ends when both pipes are closed, or when poll times out after 120000 ms or fails.
  // waitpid then still blocks until the child ends.
  while (spawned == 0 && open > 0 && ::poll(fds, 2, 120000) > 0) {
    for (int i = 0; i < 2; ++i) {
      // A descriptor set to -1 is already at end of file. A hang-up also sets revents, so the read
      // that follows returns 0 and closes it.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, size_t(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.exitCode = WEXITSTATUS(status);
  std::error_code ignored;
  // The input file is removed whatever happened; a failed removal is ignored.
  fs::remove(inputFile, ignored);
  return result;
}

// One staged service with the demo instances for every test of the suite.
class QbsqlClient : public ::testing::Test {
 protected:
  // One service is staged for the whole suite. demo.xml lists both instances, while guest.xml
  // lists only demo, so guest's logon to secure is refused. The ini files name the instance and
  // user files.
  static void SetUpTestSuite() {
    service_ = std::make_unique<StagedService>();
    const fs::path instances = service_->Root() / "instances";
    WriteInstance(instances, "demo", false);
    WriteInstance(instances, "secure", true);
    WriteFile(instances / "instance.ini", "demo.xml\r\nsecure.xml\r\n");
    CreateDatabase(instances / "demo.db", "demo.sql");
    CreateDatabase(instances / "secure.db", "secure.sql");
    const fs::path users = service_->Root() / "users";
    WriteFile(users / "demo.xml",
              "<user username=\"demo\" password=\"demo123\" description=\"demo\" "
              "instances=\"demo;secure\" >\r\n</user>\r\n");
    WriteFile(users / "guest.xml",
              "<user username=\"guest\" password=\"guest1\" description=\"no rights\" "
              "instances=\"demo\" >\r\n</user>\r\n");
    WriteFile(users / "users.ini", "demo.xml\r\nguest.xml\r\n");
    // The service is started only after every instance, database and user file above is in place.
    const CommandResult started = service_->Command({"start"});
    ASSERT_EQ(started.exitCode, 0) << started.output;
  }
  // Drops the shared service once the last test of the suite has run.
  static void TearDownTestSuite() { service_.reset(); }

  // Every test is skipped when service_ is null.
  void SetUp() override {
    if (!service_) GTEST_SKIP() << "the service did not start";
  }

  // qbsql against the staged service, without QBPASSWORD unless given.
  static QbsqlResult Qbsql(std::vector<std::string> args, std::vector<std::string> env = {},
                           const std::string& input = {}) {
    // Host and port come first, and the test's own options follow them. The environment gets HOME
    // in the staged folder and a fixed PATH, and QBPASSWORD only when the caller passes it.
    args.insert(args.begin(), {"-h", "127.0.0.1", "-p", std::to_string(service_->Port())});
    env.push_back("HOME=" + service_->Root().string());
    env.push_back("PATH=/usr/bin:/bin");
    return RunQbsql(args, env, input);
  }

  static inline std::unique_ptr<StagedService> service_;
};

// Ids up to 3 in id order; each format case below expects exactly these three rows.
const char* const kCustomerQuery = "select id, name, city from customers where id <= 3 order by id";

TEST_F(QbsqlClient, PrintsAQueryInEveryFormat) {
  // In the table case, the name column is 12 wide because of "Alice Martin". 张伟 fills 4 of those
  // columns and 8 blanks pad it, so each CJK character counts as two columns. statusOnStdout tells
  // where "(3 rows, N ms)" goes: after the table on stdout, or on stderr for CSV and JSON.
  struct Case {
    std::string flag;
    std::string out;
    bool statusOnStdout;
  } cases[] = {
      {"",
       " id |     name     | city\n"
       "----+--------------+------\n"
       "  1 | 张伟         | 北京\n"
       "  2 | Alice Martin | Lyon\n"
       "  3 | 李娜         | 上海\n",
       true},
      {"--csv",
       "id,name,city\r\n"
       "1,张伟,北京\r\n"
       "2,Alice Martin,Lyon\r\n"
       "3,李娜,上海\r\n",
       false},
      {"--json",
       "[\n"
       "{\"id\":1,\"name\":\"张伟\",\"city\":\"北京\"},\n"
       "{\"id\":2,\"name\":\"Alice Martin\",\"city\":\"Lyon\"},\n"
       "{\"id\":3,\"name\":\"李娜\",\"city\":\"上海\"}\n"
       "]\n",
       false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"-i", "demo", "-c", kCustomerQuery};
    if (!c.flag.empty()) args.push_back(c.flag);
    const QbsqlResult r = Qbsql(args);
    SCOPED_TRACE(c.flag);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The status line is looked for on stdout or on stderr, as the case says.
    const std::string& status = c.statusOnStdout ? r.out : r.err;
    EXPECT_NE(status.find("(3 rows, "), std::string::npos) << status;
    EXPECT_NE(status.find(" ms)"), std::string::npos) << status;
    // The data come first; in CSV and JSON mode stdout holds nothing else.
    if (c.statusOnStdout) {
      // Only a prefix is compared, because the status with its timing follows the table on stdout.
      EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
    } else {
      EXPECT_EQ(r.out, c.out);
    }
  }
}

// Requests stored, at the fastest and at the smallest level all get the same rows;
// a setting that is neither auto nor a level is refused before connecting.
TEST_F(QbsqlClient, CompressLevelOfTheRequests) {
  // The CSV from level 0 is the reference, and the output of every later level must equal it byte
  // for byte.
  std::string first;
  for (const char* level : {"0", "1", "9", "auto"}) {
    SCOPED_TRACE(level);
    const QbsqlResult r =
        Qbsql({"-i", "demo", "--csv", "--compress-level", level, "-c", kCustomerQuery});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (first.empty()) first = r.out;
    EXPECT_EQ(r.out, first);
  }
  // A word other than auto is refused with a non-zero exit and nothing on stdout.
  const QbsqlResult refused = Qbsql({"-i", "demo", "--compress-level", "fast", "-c", "select 1"});
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_NE(refused.err.find("auto or a digit 0 to 9"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
}

TEST_F(QbsqlClient, SelectRuleAnyCaseAndLeadingComment) {
  // "SeLeCt" after a comment still runs as a query and returns rows.
  const QbsqlResult r =
      Qbsql({"-i", "demo", "--csv", "-c", "-- count\n  SeLeCt count(*) AS n FROM 订单"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "n\r\n5\r\n");
}

TEST_F(QbsqlClient, ListsTheInstances) {
  // \l needs no -i. The instances come in the order of instance.ini, and the table form ends with
  // a count line.
  const QbsqlResult table = Qbsql({"-c", "\\l"});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  EXPECT_EQ(table.out, " instance\n----------\n demo\n secure\n(2 instances)\n");
  const QbsqlResult json = Qbsql({"-c", "\\l", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out, "[\n{\"instance\":\"demo\"},\n{\"instance\":\"secure\"}\n]\n");
}

// The codes in the cases split failures into two kinds. A statement or command that fails gives 1,
// as does a statement with no open instance. A failure to open an instance or to log on gives 2.
TEST_F(QbsqlClient, FailuresExitNonZeroWithTheServiceText) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int exitCode;
    std::string error;
  } cases[] = {
      {{"-i", "demo", "-c", "select * from no_such_table"}, {}, 1, "no such table: no_such_table"},
      {{"-i", "demo", "-c", "insert into no_such_table values (1)"}, {}, 1, "no_such_table"},
      {{"-i", "demo", "-c", "selec 1"}, {}, 1, "syntax error"},
      {{"-c", "select 1"}, {}, 1, "no instance is open"},
      {{"-i", "nothere", "-c", "select 1"}, {}, 2, "has no instance of that name"},
      // The secure instance: no user, a wrong password, a user without the right.
      {{"-i", "secure", "-c", "select 1"}, {}, 2, "needs a logon"},
      {{"-i", "secure", "-U", "demo", "--password", "wrong", "-c", "select 1"},
       {},
       2,
       "logon of user \"demo\" was refused"},
      {{"-i", "secure", "-U", "demo", "-c", "select 1"},
       {"QBPASSWORD=demo1234"},
       2,
       "logon of user \"demo\" was refused"},
      {{"-i", "secure", "-U", "guest", "--password", "guest1", "-c", "select 1"},
       {},
       2,
       "logon of user \"guest\" was refused"},
      // No password anywhere and no terminal to ask on.
      {{"-i", "secure", "-U", "demo", "-c", "select 1"}, {}, 2, "no password for user \"demo\""},
      {{"-i", "demo", "-c", "\\nonsense"}, {}, 1, "unknown command \\nonsense"},
  };
  for (const auto& c : cases) {
    const QbsqlResult r = Qbsql(c.args, c.env);
    // The last argument is the statement or command, which tells the cases apart in the trace.
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    // Every failure must carry this prefix on stderr, and no "rows" status may appear on stdout.
    EXPECT_NE(r.err.find("qbsql: ERROR: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("rows"), std::string::npos) << r.out;
  }
}

TEST_F(QbsqlClient, OpensTheSecureInstanceWithTheRightPassword) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
  } cases[] = {
      {{"-U", "demo", "--password", "demo123"}, {}},
      {{"-U", "demo"}, {"QBPASSWORD=demo123"}},
      {{"-U", "demo", "--password", "demo123"}, {"QBPASSWORD=wrong"}},  // the option wins
      {{"-U", "demo", "--password", "  demo123  "}, {}},  // surrounding blanks are trimmed
      {{"-U", "DEMO", "--password", "demo123"}, {}},      // user names ignore letter case
  };
  for (const auto& c : cases) {
    // The option variants are appended after -c, so their place on the command line must not
    // matter; salaries holds 3 rows.
    std::vector<std::string> args{"-i", "secure", "--csv", "-c",
                                  "select count(*) as n from salaries"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const QbsqlResult r = Qbsql(args, c.env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "n\r\n3\r\n");
  }
}

TEST_F(QbsqlClient, RunsAScriptFileAndStopsAtTheFirstFailure) {
  // The script lives in the staged folder, so it is gone when the suite's service is dropped.
  const fs::path script = service_->Root() / "script.sql";
  // A UTF-8 file with a byte order mark.
  WriteFile(script,
            "\xEF\xBB\xBF"
            "drop table if exists qbsql_script;\n"
            "create table qbsql_script (id integer, note varchar(20));\n"
            "insert into qbsql_script values (1, 'a;b');\n"
            "insert into qbsql_script values (2, '第二');\n"
            "select id, note from qbsql_script order by id;\n");
  // The BOM must be skipped and 'a;b' kept whole, so a semicolon inside quotes must not end a
  // statement. The drop at the top lets the script run again from a clean table.
  QbsqlResult r = Qbsql({"-i", "demo", "--csv", "-f", script.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "id,note\r\n1,a;b\r\n2,第二\r\n");
  EXPECT_NE(r.err.find("OK ("), std::string::npos) << r.err;

  // Row 3 goes in, the insert into the missing table fails, and row 5 is never run; the count of 3
  // read from stdin below proves both.
  WriteFile(script,
            "insert into qbsql_script values (3, 'three');\n"
            "insert into qbsql_script_missing values (4);\n"
            "insert into qbsql_script values (5, 'never');\n");
  r = Qbsql({"-i", "demo", "-f", script.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("qbsql_script_missing"), std::string::npos) << r.err;

  // Statements from standard input when it is not a terminal.
  r = Qbsql({"-i", "demo", "--csv"}, {}, "select count(*) as n from qbsql_script;\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "n\r\n3\r\n");
}

TEST(QbsqlConnection, RefusedConnectionExitsWithTwo) {
  const uint16_t port = FreePort();  // nothing listens there once the probe is closed
  // Only PATH is passed; the connection failure must give exit 2 before any instance is opened.
  const QbsqlResult r = RunQbsql({"-h", "127.0.0.1", "-p", std::to_string(port), "-c", "\\l"},
                                 {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("connection refused"), std::string::npos) << r.err;
}

// qbsql on a TLS port: --tls-ca, QBSSLMODE, and a refusal of its own for a
// certificate that is not trusted.
TEST(QbsqlTls, ChecksTheServiceUnlessOnlyEncryptionIsAsked) {
  StagedService service;
  ASSERT_TRUE(service.UseTls());
  ASSERT_EQ(service.RunInForeground(), "READY");
  const TestCertificates& certs = *service.Certificates();
  struct Case {
    std::vector<std::string> args;
    std::string mode;  // QBSSLMODE
    int exitCode;
    std::string err;
  };
  // An empty err matches any stderr, because find("") returns 0. The cases cover three settings.
  // --tls-ca alone turns TLS on and trusts the test CA. "require" encrypts without checking the
  // certificate. With no option and no QBSSLMODE, qbsql speaks plain text to the TLS port and gets
  // no answer.
  const std::vector<Case> cases = {
      {{"--tls-ca", certs.Ca()}, "", 0, ""},
      {{"--tls", "--tls-ca", certs.OtherCa()}, "", 2, "certificate was not accepted"},
      {{}, "verify-full", 2, "certificate was not accepted"},  // the system's store
      {{}, "require", 0, ""},
      {{}, "Bogus", 2, "QBSSLMODE=Bogus"},
      {{}, "", 2, "no handshake answer"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"-h", "127.0.0.1", "-p", std::to_string(service.Port())};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-c", "\\l"});
    std::vector<std::string> env{"PATH=/usr/bin:/bin"};
    if (!c.mode.empty()) env.push_back("QBSSLMODE=" + c.mode);
    const QbsqlResult r = RunQbsql(args, env);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.mode << " " << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

// A session whose connection the service ended for idleness connects again, opens
// its instance again and runs the next statement as if nothing had happened.
TEST(QbsqlReconnect, ConnectsAgainAfterTheIdleLimit) {
  StagedService service;
  // A TransMaxWaitTime of 1 lets the service drop the idle session while the test waits on its
  // log.
  service.SetParam("TransMaxWaitTime", "1");
  const fs::path instances = service.Root() / "instances";
  WriteInstance(instances, "secure", true);
  WriteFile(instances / "instance.ini", "secure.xml\r\n");
  CreateDatabase(instances / "secure.db", "secure.sql");
  WriteFile(service.Root() / "users" / "demo.xml",
            "<user username=\"demo\" password=\"demo123\" description=\"\" "
            "instances=\"secure\" >\r\n</user>\r\n");
  WriteFile(service.Root() / "users" / "users.ini", "demo.xml\r\n");
  const CommandResult started = service.Command({"start"});
  ASSERT_EQ(started.exitCode, 0) << started.output;

  // The session is driven directly instead of as a process, so its state can be read after the
  // reconnect.
  qbsql::QbsqlSession session(60000);
  std::string error;
  ASSERT_TRUE(session.Connect("127.0.0.1", std::to_string(service.Port()), error)) << error;
  ASSERT_TRUE(session.OpenInstance("secure", "demo", "demo123", error)) << error;
  ASSERT_TRUE(session.Run("select count(*) from salaries").ok);

  // Waits until the service log shows the line it writes when it drops the connection; the session
  // itself has not noticed yet.
  ASSERT_TRUE(service.LogReaches("连接断开或超时"));
  // This Run has to reconnect and open secure again with the stored logon before its rows come
  // back. The 3 rows and the unchanged Instance() show that it did.
  const qbsql::StatementOutcome outcome = session.Run("select name from salaries order by name");
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_TRUE(outcome.isQuery);
  EXPECT_EQ(session.Table().RowCount(), 3u);
  EXPECT_EQ(session.Instance(), "secure");
}

// A service of one connection that answers the handshake and the logon, and the
// first SELECT with answer's text in a packet whose trailer carries sum + sumOffset.
class OneAnswerService {
 public:
  // Serve runs on the peer's thread from here on, so the fields it reads are set in the
  // initializer list first.
  OneAnswerService(std::string answer, std::function<std::string(std::string)> spoil, int sumOffset)
      : answer_(std::move(answer)), spoil_(std::move(spoil)), sumOffset_(sumOffset) {
    peer_.Serve([this](TcpSocket& socket) { Serve(socket); });
  }
  std::string Port() const { return peer_.Port(); }

 private:
  // Every request other than a SELECT or a disconnect gets a bare SUCCESS that echoes its
  // verifyCode. That covers the handshake, the logon and the instance open. A disconnect or a
  // failed receive ends the connection.
  void Serve(TcpSocket& socket) {
    PackageChannel channel(socket);
    const RequestParser parser;
    std::string text;
    while (channel.ReceivePackage(text) == PackageChannel::kReceiveOk) {
      const TRequest request = parser.Parse(text);
      if (request.operation == kOpDisconnect) return;
      if (request.operation != kOpSelect) {
        TResultInfo info;
        info.verifyCode = request.verifyCode;
        info.resultCode = "SUCCESS";
        info.BuildFull();
        channel.SendPackage(info.TakeBody());
        continue;
      }
      // The answer must contain "@V@", or find returns npos and replace throws. The placeholder
      // takes the request's verifyCode, so the client can match the answer to its request.
      std::string answer = answer_;
      answer.replace(answer.find("@V@"), 3, request.verifyCode);
      // The text is sent as GB18030, then zlib-compressed, then passed through spoil, so a damaged
      // byte lands inside the compressed stream.
      const std::string body = spoil_(ZlibCompress(Utf8ToGb18030(answer)));
      // The frame is written by hand: the body length as decimal text and a line end, then the
      // body, then the decimal byte sum plus sumOffset and a line end. Any non-zero offset makes
      // the trailer disagree with the body.
      socket.SendText(std::to_string(body.size()) + std::string(kLineEnd) + body +
                      std::to_string(ByteSum(body) + sumOffset_) + std::string(kLineEnd));
    }
  }

  // The answer template holds "@V@" in place of the verify code.
  std::string answer_;
  // Applied to the compressed body just before it is framed.
  std::function<std::string(std::string)> spoil_;
  // Added to the true byte sum; 0 gives a correct trailer.
  int sumOffset_;
  // Declared last: its thread, which reads the fields above, ends before they do.
  LoopbackPeer peer_;
};

// qbsql writes CSV and JSON while the rows arrive, but shows nothing of an answer
// that fails at its end: a wrong sum (-5) or a body that does not inflate to its end
// (-4), both found only after the rows have been read and formatted.
TEST(QbsqlPipelined, AnAnswerThatFailsAtItsEndPrintsNothing) {
  // 20000 rows make an answer large enough for qbsql to start formatting before the end arrives.
  // Every tenth name is CJK, which tests the GB18030 round trip.
  std::vector<std::string> rows;
  std::string csv = "id,name\r\n";
  for (int i = 0; i < 20000; ++i) {
    const std::string name = i % 10 == 0 ? "名称" + std::to_string(i) : "name " + std::to_string(i);
    rows.push_back(Cell("id", false, std::to_string(i)) + Cell("name", false, name));
    csv += std::to_string(i) + "," + name + "\r\n";
  }
  // "@V@" marks where OneAnswerService puts each request's verify code.
  const std::string answer = Response({{"id", 3, 4}, {"name", 1, 40}}, rows, "@V@");
  const auto asIs = [](std::string body) { return body; };
  const auto damagedEnd = [](std::string body) {
    body[body.size() - 2] ^= 0x5A;  // the Adler-32
    return body;
  };
  struct Case {
    const char* name;
    std::function<std::string(std::string)> spoil;
    int sumOffset;
    std::string format;
    int exitCode;
    std::string out;
    std::string error;
  };
  // Offsets of 1 and -1 both give a sum that is wrong by one, and qbsql reports code -5. The
  // damaged Adler-32 gives -4. In each failing case stdout must stay empty, even though 20000 rows
  // were already formatted.
  const std::vector<Case> cases = {
      {"good", asIs, 0, "--csv", 0, csv, "(20000 rows"},
      {"wrong sum", asIs, 1, "--csv", 1, "", "(code -5)"},
      {"wrong sum, json", asIs, -1, "--json", 1, "", "(code -5)"},
      {"damaged stream", damagedEnd, 0, "--csv", 1, "", "(code -4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh service per case is destroyed at the end of the iteration, which ends its thread
    // before the next one starts.
    OneAnswerService service(answer, c.spoil, c.sumOffset);
    // The instance name "any" is accepted because the fake service answers SUCCESS to every open.
    const QbsqlResult r = RunQbsql({"-h", "127.0.0.1", "-p", service.Port(), "-i", "any", c.format,
                                    "-c", "select id, name from t"},
                                   {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // The strings are compared with == and only the size is printed, so a failure does not dump
    // the whole 20000-row body.
    EXPECT_TRUE(r.out == c.out) << r.out.size() << " bytes on stdout";
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace scr::test
