// Change notification on a PostgreSQL database of its own: notices appear only
// after the outside reader acknowledged the previous point.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/DbConnection.h"
#include "serverconf/Instance.h"
#include "serverconf/InstanceCollection.h"
#include "service/RealSyncDialect.h"
#include "service/RealSyncLocalNotifyService.h"
#include "service/RealSyncNotifiers.h"

namespace scr {
namespace {

using Pass = TRealSyncLocalNotifyService::PassResult;

std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

DbConnectionInfo PgInfo(const std::string& database) {
  DbConnectionInfo info;
  info.backend = DbBackend::kPostgres;
  info.host = Env("SCR_PG_HOST", "127.0.0.1");
  info.port = std::atoi(Env("SCR_PG_PORT", "5432").c_str());
  info.user = Env("SCR_PG_USER", "scrivane");
  info.password = Env("SCR_PG_PASSWORD", "scrivane");
  info.database = database;
  info.connectTimeoutSeconds = 5;
  return info;
}

// The watched objects are database-wide (the counter), so every run gets its own
// database.
class NotifyPgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    admin_ = DbConnection::Open(PgInfo(Env("SCR_PG_DB", "scrivane_test")));
    if (!admin_->IsConnected()) {
      if (Env("SCR_PG_REQUIRED", "0") != "1") {
        GTEST_SKIP() << "PostgreSQL not reachable: " << admin_->LastError();
      }
      FAIL() << admin_->LastError();
    }
    database_ = "scr_notify_" + std::to_string(::getpid());
    admin_->Execute("drop database if exists " + database_);
    ASSERT_TRUE(admin_->Execute("create database " + database_)) << admin_->LastError();
    db_ = DbConnection::Open(PgInfo(database_));
    ASSERT_TRUE(db_->IsConnected()) << db_->LastError();
    for (const std::string& sql : TRealSyncPostgresDialect::SetupStatements()) {
      ASSERT_TRUE(db_->Execute(sql)) << sql << ": " << db_->LastError();
    }
    Exec("create table orders (id integer primary key, item varchar(20))");
    Exec("create table \"Empty Table\" (id integer)");
    Exec("select sysdsq1s1er_watch('orders')");
    Exec("select sysdsq1s1er_watch('\"Empty Table\"')");
    // A name that is no table: its statement fails, the other notices stand.
    Exec("insert into SYSDSQ1S1ERB (NAME, tsdes) values ('orders; drop table orders', '')");

    instance_.name = "watched";
    instance_.kind = kDbPostgres;
    instance_.server = PgInfo("").host + ":" + std::to_string(PgInfo("").port);
    instance_.database = database_;
    instance_.user = PgInfo("").user;
    instance_.password = PgInfo("").password;
    instance_.realSync = true;
  }
  void TearDown() override {
    db_.reset();
    if (admin_ && admin_->IsConnected() && !database_.empty()) {
      admin_->Execute("drop database if exists " + database_ + " with (force)");
    }
  }

  void Exec(const std::string& sql) {
    ASSERT_TRUE(db_->Execute(sql)) << sql << ": " << db_->LastError();
  }
  std::vector<std::pair<std::string, std::string>> Notices() {
    DbResultSet rs;
    EXPECT_TRUE(db_->Query("select name, TSDMAX from SYSDSQ1S1ERS order by name", rs));
    std::vector<std::pair<std::string, std::string>> rows;
    for (size_t r = 0; r < rs.RowCount(); ++r) {
      rows.emplace_back(std::string(rs.Value(r, 0)), std::string(rs.Value(r, 1)));
    }
    return rows;
  }
  std::string Point() {
    DbResultSet rs;
    EXPECT_TRUE(db_->Query("select tspoint from SYSDSQ1S1ERT", rs));
    return rs.RowCount() ? std::string(rs.Value(0, 0)) : "";
  }
  // What the outside reader does once it has taken up the notice.
  void Acknowledge() {
    Exec("update SYSDSQ1S1ERT set TSPOINT_O = tspoint");
    Exec("update SYSDSQ1S1ERB b set tsdes = s.TSDMAX from SYSDSQ1S1ERS s where s.name = b.NAME");
  }

  std::unique_ptr<DbConnection> admin_;
  std::unique_ptr<DbConnection> db_;
  std::string database_;
  TInstance instance_;
};

TEST_F(NotifyPgTest, NoticesWaitForTheReadersAcknowledgement) {
  TRealSyncLocalNotifyService notifier(instance_);
  EXPECT_EQ(notifier.PollChanges(), Pass::kUnchanged);  // nothing written yet
  EXPECT_TRUE(Notices().empty());

  Exec("insert into orders values (1, 'pen')");
  EXPECT_EQ(notifier.PollChanges(), Pass::kFailed);  // the bad name's statement failed
  const std::string first = Point();
  ASSERT_EQ(first.size(), 20u);
  auto notices = Notices();
  ASSERT_EQ(notices.size(), 1u);  // the empty table has no rows, so no notice
  EXPECT_EQ(notices[0].first, "orders");
  EXPECT_EQ(notices[0].second, first);

  // Not acknowledged: however much changes, nothing is written.
  Exec("insert into orders values (2, 'ink')");
  Exec("update orders set item = 'cap' where id = 1");
  EXPECT_EQ(notifier.PollChanges(), Pass::kUnchanged);
  EXPECT_EQ(Point(), first);
  EXPECT_EQ(Notices(), notices);

  Acknowledge();
  EXPECT_NE(notifier.PollChanges(), Pass::kUnchanged);
  const std::string second = Point();
  EXPECT_GT(second, first);
  notices = Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], std::make_pair(std::string("orders"), second));

  // Acknowledged and nothing new: nothing to do.
  Acknowledge();
  EXPECT_EQ(notifier.PollChanges(), Pass::kUnchanged);
  // A change to another watched table only names that table.
  Exec("insert into \"Empty Table\" values (1)");
  Acknowledge();
  EXPECT_NE(notifier.PollChanges(), Pass::kUnchanged);
  notices = Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].first, "\"Empty Table\"");  // as the watch function stored it
  // The table the bad name meant to drop is still there.
  DbResultSet rs;
  EXPECT_TRUE(db_->Query("select count(*) from orders", rs));
  EXPECT_EQ(rs.Value(0, 0), "2");
}

// Two services watching one database: the second one's pass, held up by the
// first one's lock on the point, must not rewrite the notice the first one wrote.
TEST_F(NotifyPgTest, ASecondServiceWaitingOnThePassWritesNothing) {
  Exec("delete from SYSDSQ1S1ERB where NAME like 'orders;%'");
  Exec("insert into orders values (1, 'pen')");
  auto first = DbConnection::Open(PgInfo(database_));
  ASSERT_TRUE(first->IsConnected()) << first->LastError();
  ASSERT_TRUE(first->BeginTransaction());
  ASSERT_TRUE(first->Execute("update SYSDSQ1S1ERT set tspoint = tspoint"));  // holds the row

  TRealSyncLocalNotifyService second(instance_);
  Pass secondPass = Pass::kFailed;
  std::thread waiting([&] { secondPass = second.PollChanges(); });
  // Until the second pass waits on the lock (a bounded wait for a state).
  bool blocked = false;
  for (int i = 0; i < 300 && !blocked; ++i) {
    DbResultSet rs;
    blocked = admin_->Query("select 1 from pg_stat_activity where datname = '" + database_ +
                                "' and wait_event_type = 'Lock'",
                            rs) &&
              rs.RowCount() > 0;
    if (!blocked) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(blocked);
  // The first service's pass: the point moved, its notice written.
  ASSERT_TRUE(first->Execute("update SYSDSQ1S1ERT set tspoint = 'first pass'"));
  ASSERT_TRUE(first->Execute("delete from SYSDSQ1S1ERS"));
  ASSERT_TRUE(first->Execute("insert into SYSDSQ1S1ERS values ('orders', 'first notice')"));
  ASSERT_TRUE(first->Commit());
  waiting.join();

  EXPECT_EQ(secondPass, Pass::kUnchanged);
  EXPECT_EQ(Point(), "first pass");
  const std::vector<std::pair<std::string, std::string>> expected = {{"orders", "first notice"}};
  EXPECT_EQ(Notices(), expected);
}

TEST_F(NotifyPgTest, TheThreadWritesTheNoticeAndStops) {
  Exec("delete from SYSDSQ1S1ERB where NAME like 'orders;%'");
  TInstanceCollection instances;
  auto watched = std::make_unique<TInstance>();
  *watched = std::move(instance_);
  instances.Add(std::move(watched));
  auto sqlite = std::make_unique<TInstance>();
  sqlite->name = "not watchable";
  sqlite->kind = kDbSqlite;
  sqlite->realSync = true;
  instances.Add(std::move(sqlite));
  auto quiet = std::make_unique<TInstance>();
  quiet->name = "not real-time";
  quiet->kind = kDbPostgres;
  instances.Add(std::move(quiet));

  TRealSyncNotifiers notifiers;
  notifiers.Start(instances);
  ASSERT_EQ(notifiers.Count(), 1u);
  notifiers.Start(instances);  // started once only
  EXPECT_EQ(notifiers.Count(), 1u);

  Exec("insert into orders values (1, 'pen')");
  // Wait for the thread's pass (a bounded wait for a state, not a timing check).
  bool seen = false;
  for (int i = 0; i < 300 && !seen; ++i) {
    seen = !Notices().empty();
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(seen);
  notifiers.Stop();
  EXPECT_EQ(notifiers.Count(), 0u);
}

TEST(NotifyDialect, KindsAndQuoting) {
  EXPECT_TRUE(TRealSyncLocalNotifyService::CanWatch(kDbSqlServer));
  EXPECT_TRUE(TRealSyncLocalNotifyService::CanWatch(kDbPostgres));
  for (const int kind : {kDbOracle, kDbAccess, kDbOdbc, kDbDb2, kDbSqlite}) {
    EXPECT_FALSE(TRealSyncLocalNotifyService::CanWatch(kind)) << kind;
  }
  EXPECT_EQ(TRealSyncSqlServerDialect::QuoteTable("dbo.Orders"), "[dbo].[Orders]");
  EXPECT_EQ(TRealSyncSqlServerDialect::QuoteTable("a]b"), "[a]]b]");
  EXPECT_EQ(TRealSyncPostgresDialect::QuoteTable("Public.Orders"), "\"public\".\"orders\"");
  EXPECT_EQ(TRealSyncPostgresDialect::QuoteTable("x\"; drop"), "\"x\"\"; drop\"");
  EXPECT_EQ(TRealSyncPostgresDialect::QuoteTable("\"My.Schema\".\"A \"\"B\"\"\""),
            "\"My.Schema\".\"A \"\"B\"\"\"");
  EXPECT_EQ(TRealSyncSqlServerDialect::QuoteTable("[dbo].[Order Lines]"), "[dbo].[Order Lines]");
  EXPECT_EQ(TRealSyncDialect::QuoteLiteral("o'x"), "'o''x'");
  const TRealSyncSqlServerDialect sqlServer;
  EXPECT_EQ(sqlServer.ChangedSql(),
            "select 1 from SYSDSQ1S1ERT where isnull(convert(varchar(30),cast(@@DBTS as "
            "datetime),121),' ') > tspoint and TSPOINT=TSPOINT_O");
  EXPECT_EQ(sqlServer.NoticeSql("T1", "2024-01-05 10:20:30.000"),
            "insert into SYSDSQ1S1ERS(name,TSDMAX) select name,ts from (  select "
            "a.name,a.ts,b.tsdes from (select 'T1' name,isnull(convert(varchar(30),cast(max("
            "timestamp) as datetime),121),'') ts from [T1] ) a inner join SYSDSQ1S1ERb b on "
            "a.name = b.name ) a where ts > tsdes and ts <= '2024-01-05 10:20:30.000'");
}

}  // namespace
}  // namespace scr
