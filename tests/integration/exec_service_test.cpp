// Statement execution through the real scrivanesrv: a staged service with instances
// on SQLite, PostgreSQL and ODBC data sources (MariaDB among them), clients through the client
// transport, and the start of every client of a worker from nothing.
#include <gtest/gtest.h>

#include "common/TextCodec.h"
#include "serverconf/Instance.h"
#include "serverconf/UserInfo.h"
#include "tests/integration/service_Support.h"
#include "tests/service/query_test_support.h"
#include "tests/support/TestMariaDbDatabase.h"

namespace scr::test {
namespace {

// Runs the statement operations of the real service once per backend in ExecBackends, plus MariaDB
// over ODBC and SQLite over TLS. SetUp opens a direct connection to the backend, builds prefixed
// item and log tables, saves the instances demo and locked and a user alice, then starts the
// staged service in the foreground. Tests send requests through Ask on a ServiceClient and read
// results through the service's response. Scalar reads through the direct connection to check what
// the service actually committed.
class ExecService : public ::testing::TestWithParam<ExecBackend> {
 protected:
  void SetUp() override {
    const ExecBackend& backend = GetParam();
    // The process id keeps table names apart between test processes sharing one database, e.g. pid
    // 4242 gives the prefix "exs4242_".
    prefix_ = "exs" + std::to_string(::getpid()) + "_";
    const fs::path sqliteFile = service_.Root() / "instances" / "demo.db";
    if (backend.mariadb) {
      maria_ = std::make_unique<TestMariaDbDatabase>("scr_exec");
      if (!maria_->Create()) {
        // The MariaDB helper decides between skipping and failing when its database cannot be
        // made.
        if (maria_->ShouldSkip()) GTEST_SKIP() << maria_->Error();
        FAIL() << maria_->Error();
      }
      direct_ = std::move(maria_->DirectPtr());
    } else if (!backend.postgres) {
      DbConnectionInfo create;
      create.backend = DbBackend::kSqlite;
      create.path = sqliteFile.string();
      create.createIfMissing = true;
      // This is the same file the plain SQLite instance names as "demo.db" relative to the
      // instances folder, so the test and the service see one database.
      direct_ = DbConnection::Open(create);
    } else {
      DbConnectionInfo pg;
      pg.backend = DbBackend::kPostgres;
      pg.host = ExecFixture::PgHost();
      pg.port = std::atoi(ExecFixture::PgPort().c_str());
      pg.database = ExecFixture::PgDb();
      pg.user = ExecFixture::PgUser();
      pg.password = ExecFixture::PgPassword();
      pg.connectTimeoutSeconds = 5;
      direct_ = DbConnection::Open(pg);
    }
    if (!direct_->IsConnected()) {
      // An unreachable PostgreSQL skips the test unless PostgresRequired says it must run.
      if (backend.postgres && !PostgresRequired()) GTEST_SKIP() << direct_->LastError();
      FAIL() << direct_->LastError();
    }
    if (backend.postgres) direct_->Execute("set client_min_messages = warning");
    // Clears tables an earlier run left in PostgreSQL before creating them again.
    Drop();
    ASSERT_TRUE(
        direct_->Execute(Sql("create table {T}item (id integer primary key, "
                             "name varchar(40), amount numeric(10,2))")));
    ASSERT_TRUE(direct_->Execute(Sql("create table {T}log (msg varchar(40))")));
    // The non-ASCII name '甲' is read back later through the GB18030 conversion of the transport.
    ASSERT_TRUE(direct_->Execute(
        Sql("insert into {T}item values (1, '甲', 5), (2, 'b', 50), (3, 'c', 500)")));

    TInstance instance;
    instance.folder = service_.Root() / "instances";
    instance.name = "demo";
    instance.kind = backend.kind;
    instance.defaultPath = (service_.Root() / "cache").string();
    if (backend.mariadb) {
      const fs::path ini = service_.Root() / "odbc.ini";
      std::ofstream(ini) << MariaDbSettings::DataSource("scr_exec_service", maria_->Name());
      ::setenv("ODBCINI", ini.c_str(), 1);  // the service inherits the environment
      instance.database = "scr_exec_service";
      instance.user = MariaDbSettings::User();
      instance.password = MariaDbSettings::Password();
    } else if (backend.odbc) {
      const fs::path ini = service_.Root() / "odbc.ini";
      std::ofstream(ini) << "[scr_exec_service]\n"
                         << (backend.postgres
                                 ? "Driver=PostgreSQL Unicode\nServername=" +
                                       ExecFixture::PgHost() + "\nPort=" + ExecFixture::PgPort() +
                                       "\nDatabase=" + ExecFixture::PgDb()
                                 : "Driver=SQLite3\nDatabase=" + sqliteFile.string())
                         << "\n";
      ::setenv("ODBCINI", ini.c_str(), 1);  // the service inherits the environment
      instance.database = "scr_exec_service";
    } else if (backend.postgres) {
      instance.server = ExecFixture::PgHost() + ":" + ExecFixture::PgPort();
      instance.database = ExecFixture::PgDb();
    } else {
      instance.database = "demo.db";  // relative to the instances folder
    }
    if (backend.postgres) {
      instance.user = ExecFixture::PgUser();
      instance.password = ExecFixture::PgPassword();
    }
    ASSERT_TRUE(instance.Save());
    // The same settings are saved a second time as locked, with wantVerify set, so opening it
    // needs a user and password.
    instance.name = "locked";
    instance.file.clear();
    instance.wantVerify = true;
    ASSERT_TRUE(instance.Save());
    // CRLF-separated list of instance files; the service reports them as "demo,locked" to
    // INSTANCE_LIST.
    std::ofstream(service_.Root() / "instances" / "instance.ini") << "demo.xml\r\nlocked.xml\r\n";

    TUserInfo user;
    user.userName = "alice";
    user.password = "s3cret";
    // alice may open only locked, the instance the second test signs into.
    user.instances = {"locked"};
    ASSERT_TRUE(user.Save(service_.Root() / "users"));
    std::ofstream(service_.Root() / "users" / "users.ini") << "alice.xml\r\n";

    if (backend.tls) {
      ASSERT_TRUE(service_.UseTls(true));
    }
    // Setup goes no further unless the service reports READY.
    ASSERT_EQ(service_.RunInForeground(), "READY");
  }

  void TearDown() override {
    // direct_ may be null or unconnected when SetUp skipped or failed early.
    if (direct_ && direct_->IsConnected()) Drop();
  }

  void Drop() {
    if (!GetParam().postgres) return;
    direct_->Execute(Sql("drop table if exists {T}item"));
    direct_->Execute(Sql("drop table if exists {T}log"));
  }

  // Replaces every "{T}", e.g. "{T}item" with prefix "exs4242_" becomes "exs4242_item".
  std::string Sql(const std::string& text) const { return ReplaceAll(text, "{T}", prefix_); }

  std::string Scalar(const std::string& sql) {
    DbResultSet rows;
    EXPECT_TRUE(direct_->Query(Sql(sql), rows)) << direct_->LastError();
    // No rows and a NULL first cell both come back as "", so callers cannot tell them apart.
    return rows.Empty() || rows.IsNull(0, 0) ? std::string() : rows.Text(0, 0);
  }

  // One request through the client transport; the response read back.
  Response Ask(ServiceClient& client, std::string_view operation, const std::string& sqlstr,
               const std::string& extra = {}) {
    // The verify code is always "5", which the service echoes back in verifyCode.
    const std::optional<std::string> answer =
        client.Ask(Utf8ToGb18030(Package(operation, Sql(sqlstr), "5", extra)));
    EXPECT_TRUE(answer.has_value()) << operation;
    // Without an answer an empty Response is returned, so the caller's checks fail on its fields
    // instead of reading a missing value.
    return answer ? ReadResponseText(Gb18030ToUtf8(*answer)) : Response{};
  }

  std::unique_ptr<ServiceClient> Client() {
    auto client = std::make_unique<ServiceClient>();
    // Connect and handshake failures are only recorded; the client is returned either way.
    EXPECT_TRUE(client->Connect(service_));
    EXPECT_TRUE(client->ShakeHand().has_value());
    return client;
  }

  StagedService service_;
  std::string prefix_;
  std::unique_ptr<DbConnection> direct_;
  std::unique_ptr<TestMariaDbDatabase> maria_;  // dropped whole at the end
};

TEST_P(ExecService, StatementOperationsThroughTheService) {
  auto client = Client();
  EXPECT_EQ(Ask(*client, "INSTANCE_LIST", " ").resultCode, "demo,locked");
  // Fields are split by " @@ ": instance, user, password and a flag; demo needs no user.
  ASSERT_EQ(Ask(*client, "OPEN_INSTANCE", "demo @@  @@  @@ true").resultCode, "SUCCESS");

  Response r = Ask(*client, "SELECT", "select id, name from {T}item order by id");
  ASSERT_EQ(r.resultCode, "SUCCESS") << r.errorInfo;
  EXPECT_EQ(r.verifyCode, "5");
  EXPECT_EQ(r.recordCount, 3);
  EXPECT_EQ(r.Value(0, "name"), "甲");

  EXPECT_EQ(Ask(*client, "INSERT", "insert into {T}log values ('x')").resultCode, "SUCCESS");
  EXPECT_EQ(Ask(*client, "UPDATE", "update {T}log set msg = 'y'").resultCode, "SUCCESS");
  EXPECT_EQ(Ask(*client, "DELETE", "delete from {T}log").resultCode, "SUCCESS");
  r = Ask(*client, "DELETE", "delete from {T}nosuch");
  EXPECT_EQ(r.errorCode, -2);
  EXPECT_FALSE(r.errorInfo.empty());

  // TRANSACTION: trailing "@@" commits; a failing middle statement rolls back.
  EXPECT_EQ(Ask(*client, "TRANSACTION",
                "insert into {T}log values ('a') @@ insert into {T}log values ('b') @@")
                .resultCode,
            "SUCCESS");
  // Trace of the log count: the DELETE above emptied it, the last transaction added a and b, and
  // this one rolls back c when the missing table fails, so the count stays 2.
  r = Ask(*client, "TRANSACTION",
          "insert into {T}log values ('c') @@ insert into {T}nosuch values (1) @@ "
          "insert into {T}log values ('d')");
  EXPECT_EQ(r.errorCode, -2);
  EXPECT_EQ(Scalar("select count(*) from {T}log"), "2");

  // TRANSACTION_DOUBLE both ways.
  EXPECT_EQ(Ask(*client, "TRANSACTION_DOUBLE",
                "update {T}item set name = 'one' where id = 1 @$@ insert into {T}log values "
                "('no') @@ update {T}item set name = 'x' where id = 9 @$@ insert into {T}item "
                "(id, name) values (9, 'nine')")
                .resultCode,
            "SUCCESS");
  // Pairs are split by " @$@ ": the update of id 1 matches, so its insert of 'no' does not run;
  // the update of id 9 matches nothing, so the insert of row 9 runs instead.
  EXPECT_EQ(Scalar("select name from {T}item where id = 1"), "one");
  EXPECT_EQ(Scalar("select name from {T}item where id = 9"), "nine");
  EXPECT_EQ(Scalar("select count(*) from {T}log"), "2");

  // PARAM_UPDATE counts the rows it changed; PARAM_INSERT and the rest report 0.
  r = Ask(
      *client, "PARAM_UPDATE", "update {T}item set name = :name where amount > :limit",
      ParamsElement(
          Sql("{T}item"),
          ParamElement({{"paramName", "name"}, {"datatype", "ftString"}, {"value", "big"}}) +
              ParamElement({{"paramName", "limit"}, {"datatype", "ftInteger"}, {"value", "10"}})));
  EXPECT_EQ(r.resultCode, "SUCCESS") << r.errorInfo;
  // amount > 10 matches the rows with 50 and 500, so 2 rows change.
  EXPECT_EQ(r.affectedCount, 2);
  r = Ask(
      *client, "PARAM_INSERT", "insert into {T}log values (:m)",
      ParamsElement(Sql("{T}log"),
                    ParamElement({{"paramName", "m"}, {"datatype", "ftString"}, {"value", "p"}})));
  EXPECT_EQ(r.resultCode, "SUCCESS") << r.errorInfo;
  // The row is inserted, yet PARAM_INSERT reports 0 changed rows.
  EXPECT_EQ(r.affectedCount, 0);

  r = Ask(*client, "SELECT_PRD", "NOSCHEME @@ select * from {T}item");
  // An unknown scheme fails with -2 and no error text.
  EXPECT_EQ(r.errorCode, -2);
  EXPECT_EQ(r.errorInfo, "");
  EXPECT_EQ(Ask(*client, "PROCEDURE_EXTEND", " ").resultCode, "");
  EXPECT_TRUE(client->Disconnect().has_value());
}

TEST_P(ExecService, TheNextClientOfAWorkerStartsFromNothing) {
  {
    auto first = Client();
    // A wrong password for locked is refused with -2.
    EXPECT_EQ(Ask(*first, "OPEN_INSTANCE", "locked @@ alice @@ wrong @@ true").errorCode, -2);
    ASSERT_EQ(Ask(*first, "OPEN_INSTANCE", "locked @@ alice @@ s3cret @@ true").resultCode,
              "SUCCESS");
    EXPECT_EQ(Ask(*first, "SELECT", "select id from {T}item").recordCount, 3);
    EXPECT_TRUE(first->Disconnect().has_value());
    // Waiting for the close frees the worker's slot before the second client connects.
    EXPECT_TRUE(first->WaitClosed());
  }
  // The freed slot is the first free one, so the same worker takes the next client.
  auto second = Client();
  const Response r = Ask(*second, "SELECT", "select id from {T}item");
  EXPECT_EQ(r.resultCode, "FAIL");
  EXPECT_EQ(r.errorCode, -2);
  EXPECT_FALSE(r.hasRecordSet);
  // Nothing opened by the first client carries over; the error names OPEN_INSTANCE as the missing
  // step.
  EXPECT_NE(r.errorInfo.find("OPEN_INSTANCE"), std::string::npos);
  // Only the instance field is filled in here, which is enough for demo.
  EXPECT_EQ(Ask(*second, "OPEN_INSTANCE", "demo @@  @@ ").resultCode, "SUCCESS");
  EXPECT_EQ(Ask(*second, "SELECT", "select id from {T}item").recordCount, 3);
}

INSTANTIATE_TEST_SUITE_P(Backends, ExecService, ::testing::ValuesIn(ExecBackends()), BackendName);
// MariaDB is reached only through ODBC, in a suite of its own.
INSTANTIATE_TEST_SUITE_P(MariaDb, ExecService,
                         ::testing::Values(ExecBackend{"OdbcMariaDb", kDbOdbc, false, true, false,
                                                       true}),
                         BackendName);
// TLS is run only on SQLite.
INSTANTIATE_TEST_SUITE_P(Tls, ExecService,
                         ::testing::Values(ExecBackend{"Sqlite", kDbSqlite, false, false, true}),
                         BackendName);

}  // namespace
}  // namespace scr::test
