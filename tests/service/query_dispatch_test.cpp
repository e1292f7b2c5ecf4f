// The request processor's dispatch table, instance opening with and without logon,
// and the start of every new client from nothing, on each database back end.
#include <gtest/gtest.h>

#include "tests/service/query_test_support.h"

namespace scr::test {
namespace {

struct DispatchCase {
  const char* operation;
  const char* sqlstr;
  // An empty string means the operation must answer with no result code at all, as the entries
  // that only take part in a longer exchange do here.
  const char* resultCode;
  int errorCode;
  const char* errorInfoPart;  // "" when ERRORINFO must be empty
};

// The cases run in this order against one open instance, so their data changes add up: the INSERT
// adds id 10, the UPDATE renames id 1 and the DELETE removes id 2. The test body reads those three
// rows back after the loop. The two failing statements use the table nosuch, so their error info
// must contain that name.
const DispatchCase kOpenCases[] = {
    {"INSERT", "insert into {T}item (id, name) values (10, 'ten')", "SUCCESS", 0, ""},
    {"UPDATE", "update {T}item set name = 'one' where id = 1", "SUCCESS", 0, ""},
    {"DELETE", "delete from {T}item where id = 2", "SUCCESS", 0, ""},
    {"INSERT", "insert into {T}nosuch (id) values (1)", "FAIL", -2, "nosuch"},
    {"SELECT", "select * from {T}nosuch", "FAIL", -2, "nosuch"},
    {"SHAKEHAND", "0", "SUCCESS", 0, ""},
    {"PROCEDURE_EXTEND", " ", "", 0, ""},
    {"SELECT_EXTEND", " ", "", 0, ""},
    {"FILE_LOAD_DATA", " ", "", 0, ""},
    {"FILE_LOAD_FINISH", " ", "", 0, ""},
    {"PARAM_PROCEDURE", " ", "", 0, ""},
    {"DISCONNECT", " ", "", 0, ""},
    {"SELECT_PACKAGE", "select * from {T}item", "SUCCESS", 0, ""},
    {"SELECT_PRD", "S1 @@ select * from {T}item", "FAIL", -2, ""},
    {"FILE_SEND_BEGIN", " ", "FAIL", -2, "empty path"},        // no file named
    {"FILE_SEND_DATA", " ", "FAIL", -2, "no upload is open"},  // no upload begun
    {"FILE_SEND_FINISH", " ", "FAIL", -2, ""},
    {"FILE_LOAD_BEGIN", " ", "FAIL", -2, ""},
};

// Before each test, every back end gets a fresh item table holding rows (1, 'a') and (2, 'b').
// SetUp returns early when the base fixture skipped the back end or failed fatally, so no table is
// created for a skipped back end.
class QueryDispatchTest : public ExecBackendTest {
 protected:
  void SetUp() override {
    ExecBackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fx_.CreateTable("item", "id integer primary key, name varchar(40)");
    // A fatal failure here keeps gtest from running the test body.
    ASSERT_TRUE(fx_.Direct().Execute(fx_.Sql("insert into {T}item values (1, 'a'), (2, 'b')")));
  }
};

// Opens the default instance first; if that fails, the message shows the executor's last error.
TEST_P(QueryDispatchTest, EveryOperationAnswersAsItsTableSays) {
  ASSERT_EQ(fx_.Open().resultCode, "SUCCESS") << fx_.Executor().LastError();
  for (const DispatchCase& c : kOpenCases) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.sqlstr);
    const Response r = fx_.Send(c.operation, c.sqlstr);
    // Every answer must carry verify code 7, even when the operation fails or is a no-op.
    EXPECT_EQ(r.verifyCode, "7");
    EXPECT_EQ(r.resultCode, c.resultCode);
    EXPECT_EQ(r.errorCode, c.errorCode);
    // The affected count stays 0 for every row, including the INSERT, UPDATE and DELETE that each
    // change one row.
    EXPECT_EQ(r.affectedCount, 0);
    // The first character of errorInfoPart tells the two checks apart: "must be empty" or "must
    // contain". The expected part goes through fx_.Sql, as the statements do, so both are spelled
    // the same way.
    if (*c.errorInfoPart == '\0') {
      EXPECT_EQ(r.errorInfo, "");
    } else {
      EXPECT_NE(r.errorInfo.find(fx_.Sql(c.errorInfoPart)), std::string::npos) << r.errorInfo;
    }
    // The flag must be set only by the DISCONNECT row. The SELECT_PACKAGE row that follows expects
    // it false again, so the next request clears it.
    EXPECT_EQ(fx_.Query().DisconnectRequested(), std::string(c.operation) == "DISCONNECT");
  }
  // These confirm that the three data statements of the table really changed the rows.
  EXPECT_EQ(fx_.Scalar("select name from {T}item where id = 10"), "ten");
  EXPECT_EQ(fx_.Scalar("select name from {T}item where id = 1"), "one");
  EXPECT_EQ(fx_.Scalar("select count(*) from {T}item where id = 2"), "0");
}

// Before any OPEN_INSTANCE, each data operation must fail with -2 and error info that names
// OPEN_INSTANCE. The delete sent with each one must not run.
TEST_P(QueryDispatchTest, DataRequestsBeforeAnInstanceIsOpenFail) {
  const char* dataOperations[] = {"INSERT",         "UPDATE",       "DELETE",
                                  "SELECT",         "TRANSACTION",  "TRANSACTION_DOUBLE",
                                  "PARAM_INSERT",   "PARAM_UPDATE", "SELECT_PACKAGE",
                                  "FILE_SEND_BEGIN"};
  for (const char* operation : dataOperations) {
    SCOPED_TRACE(operation);
    const Response r = fx_.Send(operation, "delete from {T}item");
    EXPECT_EQ(r.resultCode, "FAIL");
    EXPECT_EQ(r.errorCode, -2);
    EXPECT_NE(r.errorInfo.find("OPEN_INSTANCE"), std::string::npos) << r.errorInfo;
  }
  // Still two rows, so none of the deletes above ran. SHAKEHAND and INSTANCE_LIST still work
  // without an instance.
  EXPECT_EQ(fx_.Scalar("select count(*) from {T}item"), "2");
  EXPECT_EQ(fx_.Send("SHAKEHAND", "0").resultCode, "SUCCESS");
  EXPECT_EQ(fx_.Send("INSTANCE_LIST", " ").errorCode, 0);
}

// The instance names are comma-joined in the order they were added, not sorted: alphabetical order
// would put work last.
TEST_P(QueryDispatchTest, InstanceListKeepsCollectionOrder) {
  const Response r = fx_.Send("INSTANCE_LIST", " ");
  EXPECT_EQ(r.resultCode, "work,secure,spare");
  EXPECT_EQ(r.errorCode, 0);
}

// A non-number such as "abc" leaves the handshake undone and the factor at 0. "1.5" sets both, and
// the exact comparison holds because 1.5 is exact in binary.
TEST_P(QueryDispatchTest, ShakehandSetsTheTransferFactorOnlyForANumber) {
  EXPECT_FALSE(fx_.Query().HandshakeDone());
  fx_.Send("SHAKEHAND", "abc");
  EXPECT_FALSE(fx_.Query().HandshakeDone());
  EXPECT_EQ(fx_.Query().TransferFactor(), 0);
  fx_.Send("SHAKEHAND", "1.5");
  EXPECT_TRUE(fx_.Query().HandshakeDone());
  EXPECT_EQ(fx_.Query().TransferFactor(), 1.5);
}

// The cases show the rule: the user name matches without regard to case, while the password keeps
// its case but has surrounding spaces trimmed.
TEST_P(QueryDispatchTest, OpenInstanceWithLogon) {
  struct Case {
    const char* user;
    const char* password;
    bool accepted;
  } cases[] = {
      {"alice", "s3cret", true},
      {"ALICE", "  s3cret  ", true},  // name without case, password
                                      // trimmed
      {"alice", "S3CRET", false},
      {"bob", "s3cret", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password);
    // The queue length is taken before each attempt, so a refusal can be shown to add exactly one
    // line.
    const size_t linesBefore = fx_.MainMessage().QueuedLines();
    const Response r = fx_.Open(ExecFixture::kVerifyInstance, c.user, c.password);
    if (c.accepted) {
      EXPECT_EQ(r.errorInfo, "");
      EXPECT_EQ(r.resultCode, "SUCCESS");
      EXPECT_EQ(r.errorCode, 0);
      // The current user takes the account's spelling "alice", even when the client sent "ALICE".
      EXPECT_EQ(fx_.Executor().CurrentUser(), "alice");
      EXPECT_EQ(fx_.Query().InstanceName(), "secure");
      // The main message is every connection's: the worker's own row names the instance.
      EXPECT_EQ(fx_.MainMessage().Instance(), "");
      EXPECT_EQ(fx_.Send("SELECT", "select name from {T}item where id = 1").resultCode, "SUCCESS");
    } else {
      EXPECT_EQ(r.resultCode, "FAIL");
      EXPECT_EQ(r.errorCode, -2);
      // The last error embeds the user name exactly as sent, including the empty name of the last
      // case.
      EXPECT_EQ(fx_.Executor().LastError(), "用户:" + std::string(c.user) + " 验证失败！");
      // The answer says why, so the client can tell a refused login from a missing instance.
      EXPECT_NE(r.errorInfo.find(fx_.Executor().LastError()), std::string::npos) << r.errorInfo;
      EXPECT_EQ(fx_.Executor().CurrentUser(), "");
      EXPECT_EQ(fx_.MainMessage().QueuedLines(), linesBefore + 1);
    }
    // Each case starts as a new client. Without the reset, an accepted case would leave the secure
    // instance open for the next one.
    fx_.Query().Reset();
  }
}

// An unknown instance is reported in the answer and in the last error. The log check shows that
// nothing naming it is written to the log folder.
TEST_P(QueryDispatchTest, OpenInstanceFailures) {
  LogWatch log(fx_.LogFolder());
  Response r = fx_.Open("nosuch");
  EXPECT_EQ(r.resultCode, "FAIL");
  EXPECT_EQ(r.errorCode, -2);
  EXPECT_EQ(fx_.Executor().LastError(), "实例:nosuch 不存在！");
  EXPECT_NE(r.errorInfo.find("实例:nosuch 不存在！"), std::string::npos) << r.errorInfo;
  EXPECT_EQ(log.NewText().find("nosuch"), std::string::npos);

  // Fewer than three entries is not enough; three are.
  EXPECT_EQ(fx_.Send("OPEN_INSTANCE", "work @@ x").resultCode, "FAIL");
  EXPECT_EQ(fx_.Send("OPEN_INSTANCE", "work @@  @@ ").resultCode, "SUCCESS");
  // The instance name is found without regard to letter case.
  EXPECT_EQ(fx_.Open("WORK").resultCode, "SUCCESS");
  // The instance name is reported in the collection's spelling, not in the client's upper case.
  EXPECT_EQ(fx_.Query().InstanceName(), "work");
}

// The previous client set factor 2, logged on, got an archive root and asked to disconnect. Reset
// must clear every one of these, including the connection.
TEST_P(QueryDispatchTest, NewClientStartsWithNothingOfThePreviousOne) {
  fx_.Send("SHAKEHAND", "2");
  ASSERT_EQ(fx_.Open(ExecFixture::kVerifyInstance, "alice", "s3cret").resultCode, "SUCCESS");
  ASSERT_FALSE(fx_.Executor().ArchiveRoot().empty());
  fx_.Send("DISCONNECT", " ");

  fx_.Query().Reset();
  EXPECT_FALSE(fx_.Query().HandshakeDone());
  EXPECT_EQ(fx_.Query().TransferFactor(), 0);
  EXPECT_FALSE(fx_.Query().DisconnectRequested());
  EXPECT_EQ(fx_.Query().InstanceName(), "");
  EXPECT_EQ(fx_.Executor().CurrentUser(), "");
  EXPECT_EQ(fx_.Executor().ArchiveRoot(), "");
  EXPECT_EQ(fx_.Executor().Connection(), nullptr);

  // With no instance open, a SELECT fails with -2 and carries no record set.
  const Response r = fx_.Send("SELECT", "select * from {T}item");
  EXPECT_EQ(r.resultCode, "FAIL");
  EXPECT_EQ(r.errorCode, -2);
  EXPECT_FALSE(r.hasRecordSet);
  EXPECT_NE(r.errorInfo.find("OPEN_INSTANCE"), std::string::npos);

  // The next client opens its own instance and works as usual.
  ASSERT_EQ(fx_.Open().resultCode, "SUCCESS");
  // Opening the default instance without a logon leaves the current user empty.
  EXPECT_EQ(fx_.Executor().CurrentUser(), "");
  EXPECT_EQ(fx_.Send("SELECT", "select * from {T}item").recordCount, 2);
}

// Each test runs once per back end that ExecBackends lists, and each run is named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, QueryDispatchTest, ::testing::ValuesIn(ExecBackends()),
                         BackendName);

}  // namespace
}  // namespace scr::test
