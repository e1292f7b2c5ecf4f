// A client that goes away while its statement runs: the real service cancels the
// statement at once instead of running it to the command time-out.
#include <gtest/gtest.h>

#include <string>

#include "tests/integration/archive_Support.h"

namespace scr::test {
namespace {

class CancelOnClientGone : public ArchiveFixture {};

TEST_P(CancelOnClientGone, TheRunningStatementOfAClientThatClosedIsCancelled) {
  // Runs until it is stopped: far past the bound of this test.
  std::string endless =
      "with recursive n(i) as (select 1 union all select i + 1 from n) "
      "select count(*) from n";
  if (GetParam().postgres) endless = "select pg_sleep(600)";
  if (GetParam().mariadb) {
    endless = "select sum(a.seq * b.seq) from seq_1_to_1000000 a, seq_1_to_1000000 b";
  }
  auto client = Client();
  ASSERT_TRUE(client->Bridge().SendPackage(client->Next().BuildSql("SELECT", endless)));
  if (GetParam().postgres) {
    ASSERT_TRUE(WaitUntil([&] {
      DbResultSet rows;
      return direct_->Query("select 1 from pg_stat_activity where query like 'select pg_sleep%'",
                            rows) &&
             rows.RowCount() == 1;
    }));
  }
  client.reset();  // the client goes away
  EXPECT_TRUE(service_->LogReaches("已断开, 取消了正在执行的语句"));
  EXPECT_TRUE(service_->LogReaches("执行SQL命令:" + endless + " 出现错误:"));
  EXPECT_NE(Metrics().find("\nscrivane_statements_cancelled_total 1\n"), std::string::npos)
      << Metrics();
  // The worker serves again.
  auto next = Client();
  EXPECT_EQ(next->Upload("after.bin", "bytes", 1).resultCode, "SUCCESS");
}

INSTANTIATE_TEST_SUITE_P(Backends, CancelOnClientGone, ::testing::ValuesIn(ArchiveBackends()),
                         ArchiveBackendName);

}  // namespace
}  // namespace scr::test
