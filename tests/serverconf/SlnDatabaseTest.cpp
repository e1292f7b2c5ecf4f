/*
 * Checks that a scheme, a TSln with its TTab rows, is written into the SF_SLN and SF_SLN_LST
 * tables of an instance's SQLite database by WriteSlnToDatabase, and that MapInstanceConnection,
 * MapConnection and TgDataModule produce connections that open. Before each test the fixture
 * creates the database file and both empty tables. Each write test then maps the instance to
 * connection info and passes it, with a fresh unconnected DbConnection, to the writer. The tests
 * expect the writer to connect it, replace the scheme's rows in one transaction, leave the
 * connection usable for queries, and report failures through the optional error string.
 */
#include "serverconf/SlnDatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "serverconf/Instance.h"
#include "serverconf/InstanceConnection.h"
#include "serverconf/gDataModule.h"

namespace scr {
namespace {

// An empty variable counts as unset, so exporting a blank value still gives the fallback.
std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// An instance of kind 8 whose database file lies in the instances folder.
class SlnDatabaseTest : public ::testing::Test {
 protected:
  // Only the schema is made here, without rows; the file must exist beforehand because the write
  // tests connect to it through the instance's relative path.
  void SetUp() override {
    instance_.kind = kDbSqlite;
    instance_.database = "schemes.db";  // relative: resolved against the folder
    instance_.folder = dir_.Path();
    DbConnectionInfo create;
    create.backend = DbBackend::kSqlite;
    create.path = (dir_ / "schemes.db").string();
    create.createIfMissing = true;
    auto db = DbConnection::Open(create);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a database
    // without the tables.
    ASSERT_TRUE(db->IsConnected()) << db->LastError();
    ASSERT_TRUE(
        db->Execute("create table SF_SLN(SF_SLN_ID varchar(20), MAIN_TAB_ID varchar(20),"
                    " NOTE varchar(200))"));
    ASSERT_TRUE(db->Execute(
        "create table SF_SLN_LST(SF_SLN_ID varchar(20), SF_SLNLST_ID varchar(20), TABLENAME "
        "varchar(60), P_SLNLST_ID varchar(20), CMD_TEXT text, NOTE varchar(200), SF_TAB_ID "
        "varchar(20))"));
  }

  // EXPECT is used instead of ASSERT because ASSERT macros only work in functions returning void;
  // on a mapping failure the returned info is still used and the following write fails.
  DbConnectionInfo Target() const {
    const DbTarget t = MapInstanceConnection(ConnectionPurpose::kManager, instance_);
    EXPECT_TRUE(t.ok) << t.error;
    return t.info;
  }

  // Tab t1 hangs under "root" and every later tab under t1. The caption holds a single quote and
  // non-ASCII text, and the command text holds quotes, an empty quoted string, CR LF and double
  // quotes, so the stored values show whether the writer passes values literally.
  static TSln Scheme(int tables) {
    TSln sln;
    sln.slnId = "S1";
    sln.mainTabId = "t1";
    sln.caption = "订单's";
    for (int i = 1; i <= tables; ++i) {
      TTab& tab = sln.AddTab();
      tab.tabId = "t" + std::to_string(i);
      tab.parentTabId = i == 1 ? "root" : "t1";
      tab.tableName = "table" + std::to_string(i);
      tab.commandText = "select * from t where a = 'x' and b = ''\r\n and c <> \"d\"";
    }
    return sln;
  }

  test::TempDir dir_;
  TInstance instance_;
};

// Writing three tabs and then two tabs of the same scheme id must leave one SF_SLN row and two
// SF_SLN_LST rows, so the writer deletes the scheme's old rows rather than appending. Sorted by
// SF_SLNLST_ID the rows are t1 then t2, so row 1 is t2, whose parent is t1.
TEST_F(SlnDatabaseTest, ReplacesTheRowsOfOneScheme) {
  // The connection starts unconnected; the writer connects it from Target(), and the queries below
  // reuse it afterwards.
  auto conn = DbConnection::Create(DbBackend::kSqlite);
  std::string error;
  ASSERT_TRUE(WriteSlnToDatabase(*conn, Target(), Scheme(3), &error)) << error;
  ASSERT_TRUE(WriteSlnToDatabase(*conn, Target(), Scheme(2), &error)) << error;

  DbResultSet rows;
  ASSERT_TRUE(conn->Query("select NOTE from SF_SLN", rows));
  ASSERT_EQ(rows.RowCount(), 1u);
  EXPECT_EQ(rows.Value(0, 0), "订单's");
  ASSERT_TRUE(conn->Query(
      "select SF_SLNLST_ID, P_SLNLST_ID, CMD_TEXT from SF_SLN_LST order by SF_SLNLST_ID", rows));
  ASSERT_EQ(rows.RowCount(), 2u);
  EXPECT_EQ(rows.Value(1, 1), "t1");
  // single quotes are stored as they are, not doubled and not breaking the statement
  EXPECT_EQ(rows.Value(0, 2), "select * from t where a = 'x' and b = ''\r\n and c <> \"d\"");
}

// Dropping SF_SLN_LST after a first write lets the second write's SF_SLN statements run while its
// list statements fail. A count of 1 and no open transaction show the delete was undone and the
// transaction ended, and the error text names the failing table.
TEST_F(SlnDatabaseTest, AFailingStatementRollsBack) {
  auto conn = DbConnection::Create(DbBackend::kSqlite);
  ASSERT_TRUE(WriteSlnToDatabase(*conn, Target(), Scheme(1)));
  ASSERT_TRUE(conn->Execute("drop table SF_SLN_LST"));
  std::string error;
  EXPECT_FALSE(WriteSlnToDatabase(*conn, Target(), Scheme(1), &error));
  EXPECT_NE(error.find("SF_SLN_LST"), std::string::npos) << error;
  DbResultSet rows;
  ASSERT_TRUE(conn->Query("select count(*) from SF_SLN", rows));
  EXPECT_EQ(rows.Value(0, 0), "1");  // the delete was undone
  EXPECT_FALSE(conn->InTransaction());
}

TEST_F(SlnDatabaseTest, ConnectFailure) {
  // SetUp created only schemes.db, so this relative name points at a file that does not exist and
  // the connect step fails before any statement.
  instance_.database = "missing.db";
  auto conn = DbConnection::Create(DbBackend::kSqlite);
  std::string error;
  EXPECT_FALSE(WriteSlnToDatabase(*conn, Target(), Scheme(1), &error));
  // The expected error is the writer's fixed text, not the driver's message.
  EXPECT_EQ(error, "连接数据库失败!");
}

// Kind 9 opens the machine's PostgreSQL from "host:port".
TEST(InstanceConnectionTest, PostgresKindConnects) {
  // Server, database and credentials come from SCR_PG_* variables; an unreachable server skips the
  // test unless SCR_PG_REQUIRED is "1", which turns it into a failure.
  const std::string server = Env("SCR_PG_HOST", "127.0.0.1") + ":" + Env("SCR_PG_PORT", "5432");
  const DbTarget t = MapConnection(
      ConnectionPurpose::kExecutor, kDbPostgres, server, Env("SCR_PG_DB", "scrivane_test"),
      Env("SCR_PG_USER", "scrivane"), Env("SCR_PG_PASSWORD", "scrivane"), "");
  ASSERT_TRUE(t.ok) << t.error;
  auto conn = DbConnection::Create(t.info.backend);
  DbConnectionInfo info = t.info;
  // A five-second connect timeout bounds the wait when no server listens.
  info.connectTimeoutSeconds = 5;
  if (!conn->Connect(info)) {
    if (Env("SCR_PG_REQUIRED", "0") == "1") FAIL() << conn->LastError();
    GTEST_SKIP() << "PostgreSQL unreachable: " << conn->LastError();
  }
  DbResultSet rows;
  ASSERT_TRUE(conn->Query("select 40 + 2", rows));
  EXPECT_EQ(rows.Value(0, 0), "42");
}

// Kind 3 opens an ODBC data source by name (here a user data source of the SQLite
// driver, defined in a private odbc.ini).
TEST(InstanceConnectionTest, OdbcDataSourceKindConnects) {
  test::TempDir dir;
  test::WriteBytes(dir / "odbc.ini",
                   "[scrtest_dsn]\nDriver=SQLite3\nDatabase=" + (dir / "dsn.db").string() + "\n");
  const char* oldIni = std::getenv("ODBCINI");
  // The old value is copied first because a later setenv may overwrite the storage that getenv's
  // pointer refers to.
  const std::string savedIni = oldIni ? oldIni : "";
  // The ODBC driver manager reads ODBCINI for the user data sources, so the name scrtest_dsn
  // resolves to the private file written above.
  setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
  const DbTarget t =
      MapConnection(ConnectionPurpose::kExecutor, kDbOdbc, "", "scrtest_dsn", "", "", "");
  ASSERT_TRUE(t.ok) << t.error;
  auto conn = DbConnection::Create(t.info.backend);
  const bool connected = conn->Connect(t.info);
  // The environment is restored right after the connect and before any assertion on its result, so
  // a failed connect does not leave the process with the private ini.
  if (oldIni) {
    setenv("ODBCINI", savedIni.c_str(), 1);
  } else {
    unsetenv("ODBCINI");
  }
  ASSERT_TRUE(connected) << conn->LastError();
  DbResultSet rows;
  ASSERT_TRUE(conn->Query("select 40 + 2", rows));
  EXPECT_EQ(rows.Value(0, 0), "42");
}

// Kind 5 is rejected with a message naming the kind. The SQLite attempt on a missing file fails,
// yet ConnectionText is already set with the relative name, so the text is built before
// connecting. Once an empty file exists SQLite opens it, and Disconnect clears IsConnected.
TEST(DataModuleTest, ConnectsFromInstanceValues) {
  test::TempDir dir;
  TgDataModule module;
  EXPECT_EQ(module.Connect(5, "S", "D", "U", "P", dir.Path()), TgDataModule::kConnectFailed);
  EXPECT_EQ(module.LastError(), "不支持的数据库类型: 5");
  EXPECT_FALSE(module.IsConnected());
  EXPECT_EQ(module.Connect(kDbSqlite, "", "none.db", "", "", dir.Path()),
            TgDataModule::kConnectFailed);
  EXPECT_EQ(module.ConnectionText(), "Provider=SQLite;Data Source=none.db");
  test::WriteBytes(dir / "a.db", "");
  ASSERT_EQ(module.Connect(kDbSqlite, "", "a.db", "", "", dir.Path()), TgDataModule::kConnected)
      << module.LastError();
  EXPECT_TRUE(module.IsConnected());
  module.Disconnect();
  EXPECT_FALSE(module.IsConnected());
}

}  // namespace
}  // namespace scr
