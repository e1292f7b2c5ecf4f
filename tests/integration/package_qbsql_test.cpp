// qbsql's packaged queries against the real service: \package prints the rows of
// the dataset file, \scheme every table of a scheme's tree with its master rows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/db/DbConnection.h"
#include "serverconf/Instance.h"
#include "tests/integration/service_Support.h"

namespace scr::test {
namespace {

// Runs the qbsql tool against a staged service whose instance demo is a SQLite file with a
// customer table c and an order table o, which scheme S1 links with o as the detail of c. SetUp
// writes the database and the instance file and starts the service in the foreground before each
// test. Qbsql then spawns the tool with a minimal environment and returns its exit code and
// combined output with carriage returns removed. The tests match that output as text: CSV rows,
// row counts, and the messages of failed commands.
struct QbsqlRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

class PackageQbsql : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path instances = service_.Root() / "instances";
    DbConnectionInfo info;
    info.backend = DbBackend::kSqlite;
    info.path = (instances / "demo.db").string();
    info.createIfMissing = true;
    auto db = DbConnection::Open(info);
    ASSERT_TRUE(db->IsConnected()) << db->LastError();
    for (const char* sql :
         {"create table c (id integer primary key, name varchar(10))",
          "create table o (id integer primary key, cid integer, total numeric(10,2))",
          "insert into c values (1, 'ann'), (2, 'bob')",
          "insert into o values (10, 1, 5.5), (11, 1, null), (20, 2, 7)"}) {
      ASSERT_TRUE(db->Execute(sql)) << db->LastError();
    }
    TInstance instance;
    instance.folder = instances;
    instance.name = "demo";
    instance.kind = kDbSqlite;
    instance.database = "demo.db";
    TSln& scheme = instance.schemes.Add();
    scheme.slnId = "S1";
    // The detail o is added before its root c; its command binds :id, taken from the link field id
    // of the master row.
    TTab& detail = scheme.AddTab();
    detail.tabId = "O";
    detail.parentTabId = "C";
    detail.tableName = "o";
    detail.linkFields = "id";
    detail.commandText = "select * from o where cid = :id order by id";
    TTab& root = scheme.AddTab();
    root.tabId = "C";
    root.parentTabId = "root";
    root.tableName = "c";
    root.commandText = "select * from c";
    ASSERT_TRUE(instance.Save());
    std::ofstream(instances / "instance.ini") << "demo.xml\r\n";
    // The service starts only after the database, the instance and instance.ini are all in place.
    ASSERT_EQ(service_.RunInForeground(), "READY");
  }

  QbsqlRun Qbsql(const std::vector<std::string>& args) {
    const fs::path program = fs::path(SCR_BINARY_DIR) / "tools" / "qbsql";
    const fs::path output = service_.Root() / "qbsql.out";
    std::vector<std::string> all{
        program.string(), "-h", "127.0.0.1", "-p", std::to_string(service_.Port()), "-i", "demo"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child gets only HOME, pointed at the staged root, and a fixed PATH, not the test's
    // environment.
    std::string home = "HOME=" + service_.Root().string();
    std::string path = "PATH=/usr/bin:/bin";
    char* envp[] = {home.data(), path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    QbsqlRun run;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp) == 0) {
      int status = 0;
      // exitCode stays -1 when the spawn fails or the tool ends by a signal.
      if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(output, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    // CSV rows end in CR LF.
    run.output.erase(std::remove(run.output.begin(), run.output.end(), '\r'), run.output.end());
    return run;
  }

  StagedService service_;
};

TEST_F(PackageQbsql, PackagePrintsTheRowsOfTheFile) {
  const QbsqlRun run = Qbsql({"--csv", "-c", "\\package select id, name from c order by id"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("id,name\n1,ann\n2,bob\n"), std::string::npos) << run.output;
  // Only the start of the summary line is matched; the rest of it is not checked.
  EXPECT_NE(run.output.find("(2 rows, "), std::string::npos) << run.output;
}

TEST_F(PackageQbsql, SchemePrintsEveryTableWithItsMasterRows) {
  const QbsqlRun run = Qbsql({"--csv", "-c", "\\scheme S1 select * from c order by id"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("c (2 rows)"), std::string::npos) << run.output;
  // In scheme output the # column numbers each table's rows from 1.
  EXPECT_NE(run.output.find("#,id,name\n1,1,ann\n2,2,bob\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("o (3 rows, detail of c by id)"), std::string::npos) << run.output;
  // #c holds the number of the c row each order belongs to: orders 10 and 11 go to row 1, ann, and
  // 20 to row 2, bob. The null total of order 11 prints as an empty field.
  EXPECT_NE(run.output.find("#,#c,id,cid,total\n1,1,10,1,5.5\n2,1,11,1,\n3,2,20,2,7\n"),
            std::string::npos)
      << run.output;
}

TEST_F(PackageQbsql, FailuresExitNonZero) {
  struct Case {
    std::string command;
    std::string message;
  };
  // Each command must exit non-zero and print its message; these runs use plain output, without
  // --csv.
  for (const Case& c :
       {Case{"\\scheme NOPE select * from c", "no scheme \"NOPE\""},
        Case{"\\scheme S1", "usage: \\scheme ID SQL"}, Case{"\\package", "usage: \\package SQL"},
        Case{"\\package select * from nosuch", "no such table"}}) {
    SCOPED_TRACE(c.command);
    const QbsqlRun run = Qbsql({"-c", c.command});
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace scr::test
