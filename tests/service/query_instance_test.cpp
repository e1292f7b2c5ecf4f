// Opening instances: the archive root, folders per user, connection failures and the
// wait for a transaction, on SQLite.
#include <gtest/gtest.h>

#include "tests/service/query_test_support.h"

namespace scr::test {
namespace {

// Only the first back end that ExecBackends lists is used. A failed Prepare stops SetUp with its
// reason, and TearDown cleans up after every test.
class QueryInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(fx_.Prepare(ExecBackends()[0], why)) << why;
  }
  void TearDown() override { fx_.Cleanup(); }

  // The result of Find is used without a check, so the name must exist. Edits through this
  // reference take effect at the next Open.
  TInstance& Instance(const char* name) { return *fx_.Instances().Find(name); }

  ExecFixture fx_;
};

TEST_F(QueryInstanceTest, ArchiveRootFollowsTheStoreMode) {
  TInstance& work = Instance(ExecFixture::kInstance);
  ASSERT_EQ(fx_.Open().resultCode, "SUCCESS");
  // In the default store mode, the archive root is root/store with a trailing slash appended.
  EXPECT_EQ(fx_.Executor().ArchiveRoot(), (fx_.Root() / "store").string() + "/");

  // Store mode 1 takes storePath as given. Because that path already ends in '/', no second slash
  // is added.
  work.storeMode = 1;
  work.storePath = (fx_.Root() / "custom/").string();
  ASSERT_EQ(fx_.Open().resultCode, "SUCCESS");
  EXPECT_EQ(fx_.Executor().ArchiveRoot(), (fx_.Root() / "custom/").string());

  // A failed opening leaves no archive root.
  fx_.Open("nosuch");
  EXPECT_EQ(fx_.Executor().ArchiveRoot(), "");
}

// The rounds use "alice" and then "Alice" and expect the same folder. The second round shows that
// an existing folder is reused.
TEST_F(QueryInstanceTest, FolderPerUserIsCreatedAndKept) {
  Instance(ExecFixture::kVerifyInstance).folderPerUser = true;
  const fs::path userFolder = fx_.Root() / "store" / "alice";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The account's spelling names the folder, whatever letter case the client used.
    ASSERT_EQ(
        fx_.Open(ExecFixture::kVerifyInstance, round == 0 ? "alice" : "Alice", "s3cret").resultCode,
        "SUCCESS");
    EXPECT_TRUE(fs::is_directory(userFolder));
    EXPECT_EQ(fx_.Executor().ArchiveRoot(), userFolder.string() + "/");
  }
  // Without a logon there is no user and no user folder.
  Instance(ExecFixture::kInstance).folderPerUser = true;
  ASSERT_EQ(fx_.Open().resultCode, "SUCCESS");
  EXPECT_EQ(fx_.Executor().ArchiveRoot(), (fx_.Root() / "store").string() + "/");
}

// There are two ways to break the spare instance: a SQLite file in a folder that does not exist,
// and kind 5, which has no connection. Each case then expects a logged failure, no open instance
// and data requests refused.
TEST_F(QueryInstanceTest, ConnectionFailureClosesTheInstance) {
  ASSERT_EQ(fx_.Open().resultCode, "SUCCESS");
  struct Case {
    const char* name;
    int kind;
    const char* database;
  } cases[] = {
      {"missing file", kDbSqlite, "/nonexistent/scr/none.db"},
      {"kind without connection", 5, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TInstance& spare = Instance(ExecFixture::kOtherInstance);
    spare.kind = c.kind;
    spare.database = c.database;
    LogWatch log(fx_.LogFolder());
    const Response r = fx_.Open(ExecFixture::kOtherInstance);
    EXPECT_EQ(r.resultCode, "FAIL");
    EXPECT_EQ(r.errorCode, -2);
    EXPECT_FALSE(fx_.Executor().LastError().empty());
    EXPECT_TRUE(log.Contains("connect to database error ,info: " + fx_.Executor().LastError()));
    EXPECT_EQ(fx_.Query().InstanceName(), "");
    const Response select = fx_.Send("SELECT", "select 1");
    EXPECT_EQ(select.errorCode, -2);
    EXPECT_NE(select.errorInfo.find("OPEN_INSTANCE"), std::string::npos);
    // The default instance is reopened so the next case starts from an open instance.
    ASSERT_EQ(fx_.Open().resultCode, "SUCCESS");
  }
}

// A refused logon on the secure instance leaves work open, and the SELECT below still returns its
// row.
TEST_F(QueryInstanceTest, RefusedLogonKeepsThePreviousInstance) {
  ASSERT_EQ(fx_.Open().resultCode, "SUCCESS");
  const Response refused = fx_.Open(ExecFixture::kVerifyInstance, "alice", "wrong");
  EXPECT_EQ(refused.resultCode, "FAIL");
  // The answer says why; an unknown instance reads differently.
  EXPECT_EQ(refused.errorInfo, "用户:alice 验证失败！");
  EXPECT_EQ(fx_.Open("nosuch").errorInfo, "实例:nosuch 不存在！");
  EXPECT_EQ(fx_.Query().InstanceName(), "work");
  EXPECT_EQ(fx_.Send("SELECT", "select 1 as one").recordCount, 1);
}

TEST_F(QueryInstanceTest, LostConnectionIsReopenedForAQuery) {
  ASSERT_EQ(fx_.Open().resultCode, "SUCCESS");
  // The connection is dropped under the executor. The INSERT then fails with -2, while the SELECT
  // reconnects and returns 1.
  fx_.Executor().Connection()->Disconnect();
  // Plain statements do not reconnect; queries do.
  Response r = fx_.Send("INSERT", "create table {T}t (a integer)");
  EXPECT_EQ(r.resultCode, "FAIL");
  EXPECT_EQ(r.errorCode, -2);
  r = fx_.Send("SELECT", "select 1 as one");
  EXPECT_EQ(r.resultCode, "SUCCESS");
  EXPECT_EQ(r.Value(0, "one"), "1");
}

TEST_F(QueryInstanceTest, WaitTransactionEndWithoutTimeOutAnswersAtOnce) {
  // An executor is built directly, with 0 as its third argument. While a transaction is open,
  // WaitTransactionEnd must return false at once instead of waiting. The rollback then ends the
  // transaction.
  TQueryProxy executor(fx_.Instances(), TUserInfoHandler::Global(), 0);
  ASSERT_TRUE(executor.OpenInstance(ExecFixture::kInstance, "", false, ""));
  ASSERT_TRUE(executor.Connection()->BeginTransaction());
  EXPECT_FALSE(executor.WaitTransactionEnd());
  executor.Connection()->Rollback();
}

TEST_F(QueryInstanceTest, PackageWithoutOperationRunsAsInsert) {
  ASSERT_EQ(fx_.Open().resultCode, "SUCCESS");
  // The package has VERIFYCODE and sqlstr but no operation element. It must run as an insert and
  // echo 9, and the create statement makes an empty table, so the count is 0.
  const std::string package =
      "<package>\r\n    <VERIFYCODE>\r\n    9\r\n    </VERIFYCODE>\r\n    <sqlstr>\r\n"
      "        " +
      fx_.Sql("create table {T}made (a integer)") + "\r\n    </sqlstr>\r\n</package>\r\n";
  const Response r = ReadResponse(fx_.Query().ProcessPackage(package));
  EXPECT_EQ(r.resultCode, "SUCCESS");
  EXPECT_EQ(r.verifyCode, "9");
  EXPECT_EQ(fx_.Query().LastOperationCode(), kOpInsert);
  EXPECT_EQ(fx_.Scalar("select count(*) from {T}made"), "0");
}

}  // namespace
}  // namespace scr::test
