// The database server ends the sessions of clients that have an instance open on
// it, natively and through ODBC: the server ends them one by one (always run, on a
// database of the test's own), or the whole cluster restarts. The next query
// connects again and answers, and statements work again after it.
//
// A restart disturbs every other user of the local cluster, so that case runs only
// when SCR_FAULT_PG_RESTART=1 (scripts/test runs it alone, after the other tests,
// with "ctest -R PgRestart").
//
// The PostgreSQL back end sees the server's goodbye before the next statement; an
// ODBC driver may only learn of it from a failed statement, so over ODBC the first
// query after the loss may fail, and the one after it connects again.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/TextCodec.h"
#include "platform/db/DbConnection.h"
#include "serverconf/Instance.h"
#include "tests/integration/hostile_Support.h"
#include "tests/service/query_test_support.h"

namespace scr::test {
namespace {

bool PgAcceptsConnections() {
  const std::string command = "pg_isready -q -h " + ExecFixture::PgHost() + " -p " +
                              ExecFixture::PgPort() + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::unique_ptr<DbConnection> ConnectTo(const std::string& database) {
  DbConnectionInfo info;
  info.backend = DbBackend::kPostgres;
  info.host = ExecFixture::PgHost();
  info.port = std::atoi(ExecFixture::PgPort().c_str());
  info.database = database;
  info.user = ExecFixture::PgUser();
  info.password = ExecFixture::PgPassword();
  info.connectTimeoutSeconds = 5;
  return DbConnection::Open(info);
}

// How the sessions are lost.
struct SessionLoss {
  std::string name;
  bool restart;  // the whole cluster restarts (else the server ends each session)
};

void PrintTo(const SessionLoss& loss, std::ostream* out) {
  *out << loss.name;
}

class FaultPgSession : public ::testing::TestWithParam<SessionLoss> {
 protected:
  void SetUp() override {
    if (GetParam().restart && EnvOr("SCR_FAULT_PG_RESTART", "0") != "1")
      GTEST_SKIP() << "restarts the PostgreSQL cluster; set SCR_FAULT_PG_RESTART=1";
    admin_ = ConnectTo(ExecFixture::PgDb());
    if (!admin_->IsConnected()) {
      if (!PostgresRequired()) GTEST_SKIP() << admin_->LastError();
      FAIL() << admin_->LastError();
    }
    admin_->Execute("set client_min_messages = warning");
    const std::string name = "scr_fault_pg_" + std::to_string(::getpid());
    admin_->Execute("drop database if exists " + name + " with (force)");
    ASSERT_TRUE(admin_->Execute("create database " + name)) << admin_->LastError();
    database_ = name;
    auto direct = ConnectTo(database_);
    ASSERT_TRUE(direct->Execute("create table item (id integer)"));
    ASSERT_TRUE(direct->Execute("insert into item values (1), (2), (3)"));

    for (const bool viaOdbc : {false, true}) {
      TInstance instance;
      instance.folder = service_.Root() / "instances";
      instance.name = viaOdbc ? "odbc" : "native";
      instance.kind = viaOdbc ? kDbOdbc : kDbPostgres;
      if (!viaOdbc) instance.server = ExecFixture::PgHost() + ":" + ExecFixture::PgPort();
      instance.database = viaOdbc ? "scr_fault_pg_session" : database_;
      instance.user = ExecFixture::PgUser();
      instance.password = ExecFixture::PgPassword();
      instance.defaultPath = (service_.Root() / "cache").string();
      ASSERT_TRUE(instance.Save());
    }
    const fs::path ini = service_.Root() / "odbc.ini";
    std::ofstream(ini) << "[scr_fault_pg_session]\nDriver=PostgreSQL Unicode\nServername="
                       << ExecFixture::PgHost() << "\nPort=" << ExecFixture::PgPort()
                       << "\nDatabase=" << database_ << "\n";
    ::setenv("ODBCINI", ini.c_str(), 1);  // the service inherits the environment
    std::ofstream(service_.Root() / "instances" / "instance.ini") << "native.xml\r\nodbc.xml\r\n";
    ASSERT_EQ(service_.RunInForeground(), "READY");
  }

  void TearDown() override {
    if (database_.empty()) return;
    // After a restart the fixture's own connection is gone too.
    WaitUntil(PgAcceptsConnections);
    auto cleanup = ConnectTo(ExecFixture::PgDb());
    if (cleanup->IsConnected())
      cleanup->Execute("drop database if exists " + database_ + " with (force)");
  }

  void LoseSessions() {
    if (GetParam().restart) {
      ASSERT_EQ(std::system("pg_ctlcluster 15 main restart >/dev/null 2>&1"), 0);
      ASSERT_TRUE(WaitUntil(PgAcceptsConnections));
      return;
    }
    const std::string others =
        "from pg_stat_activity where datname = '" + database_ + "' and pid <> pg_backend_pid()";
    ASSERT_TRUE(admin_->Execute("select pg_terminate_backend(pid) " + others));
    ASSERT_TRUE(WaitUntil([&] {
      DbResultSet rows;
      return admin_->Query("select count(*) " + others, rows) && rows.Text(0, 0) == "0";
    }));
  }

  std::optional<Response> Ask(ServiceClient& client, std::string_view operation,
                              const std::string& sql) {
    const auto answer = client.Ask(Utf8ToGb18030(Package(operation, sql)));
    if (!answer) return std::nullopt;
    return ReadResponseText(Gb18030ToUtf8(*answer));
  }

  std::unique_ptr<ServiceClient> OpenClient(const std::string& instance) {
    auto client = std::make_unique<ServiceClient>();
    EXPECT_TRUE(client->Connect(service_.Port()));
    EXPECT_TRUE(client->ShakeHand());
    const auto opened = Ask(*client, "OPEN_INSTANCE", instance + " @@  @@ ");
    EXPECT_TRUE(opened && opened->resultCode == "SUCCESS") << instance;
    return client;
  }

  StagedService service_;
  std::unique_ptr<DbConnection> admin_;
  std::string database_;
};

TEST_P(FaultPgSession, TheNextQueryConnectsAgain) {
  struct Client {
    const char* instance;
    bool statementFirst;  // a statement is the first request after the loss
    std::unique_ptr<ServiceClient> connection;
  };
  std::vector<Client> clients;
  for (const char* instance : {"native", "odbc"}) {
    for (const bool statementFirst : {false, true})
      clients.push_back({instance, statementFirst, OpenClient(instance)});
  }
  for (Client& c : clients) {
    const auto r = Ask(*c.connection, "SELECT", "select id from item");
    ASSERT_TRUE(r && r->resultCode == "SUCCESS") << c.instance;
    EXPECT_EQ(r->recordCount, 3);
  }

  LoseSessions();

  for (Client& c : clients) {
    const bool odbc = std::string_view(c.instance) == "odbc";
    SCOPED_TRACE(std::string(c.instance) + (c.statementFirst ? ", statement first" : ""));
    if (c.statementFirst) {
      // A statement on the lost session is answered, whatever it says.
      EXPECT_TRUE(Ask(*c.connection, "INSERT", "insert into item values (9)").has_value());
    }
    auto r = Ask(*c.connection, "SELECT", "select id from item where id < 9");
    ASSERT_TRUE(r.has_value());
    if (odbc && !c.statementFirst && r->resultCode != "SUCCESS") {
      r = Ask(*c.connection, "SELECT", "select id from item where id < 9");  // learnt now
      ASSERT_TRUE(r.has_value());
    }
    EXPECT_EQ(r->resultCode, "SUCCESS") << r->errorInfo;
    EXPECT_EQ(r->recordCount, 3);
    r = Ask(*c.connection, "INSERT", "insert into item values (10)");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->resultCode, "SUCCESS") << r->errorInfo;
  }
  EXPECT_TRUE(ProcessAlive(service_.Child()));
}

INSTANTIATE_TEST_SUITE_P(Lost, FaultPgSession,
                         ::testing::Values(SessionLoss{"ServerEndsSession", false},
                                           SessionLoss{"PgRestart", true}),
                         [](const ::testing::TestParamInfo<SessionLoss>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace scr::test
