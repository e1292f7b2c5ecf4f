// Statement execution on each database back end: queries and their recordsets,
// transactions, update-or-insert lists and statements with typed parameters.
#include <gtest/gtest.h>

#include "tests/service/query_test_support.h"

namespace scr::test {
namespace {

// Each test gets a fresh item table with six columns of mixed types and a one-column log table,
// both named with this fixture's prefix, and then opens the work instance.
class QueryStatementsTest : public ExecBackendTest {
 protected:
  void SetUp() override {
    ExecBackendTest::SetUp();
    // When the base SetUp skipped or failed, fx_ has no usable direct connection, so creating
    // tables must not be tried.
    if (IsSkipped() || HasFatalFailure()) return;
    // {TS} becomes timestamp or datetime, so one column list serves both dialects.
    fx_.CreateTable("item",
                    "id integer primary key, name varchar(40), amount numeric(10,2), born date, "
                    "stamp {TS}, note varchar(40)");
    fx_.CreateTable("log", "msg varchar(40)");
    // Open sends OPEN_INSTANCE for the work instance with an empty user and password; every later
    // Send in these tests relies on that instance being open.
    ASSERT_EQ(fx_.Open().resultCode, "SUCCESS") << fx_.Executor().LastError();
  }

  // Returns the count as text read through the direct connection, so callers compare with strings
  // such as "2"; the default condition counts every row.
  std::string Count(const std::string& table, const std::string& where = "1=1") {
    return fx_.Scalar("select count(*) from {T}" + table + " where " + where);
  }
};

TEST_P(QueryStatementsTest, SelectWritesStructureAndRows) {
  // Row 1 holds the &l&t; and &g&t; forms plus quotes and an ampersand, a null date and an empty
  // note; row 2 holds CJK text, a null stamp and a null note.
  ASSERT_TRUE(fx_.Direct().Execute(
      fx_.Sql("insert into {T}item (id, name, amount, born, stamp, note) values "
              "(1, 'a&l&t;b&g&t;c \"q\" & z', 12.50, null, '2024-01-05 10:20:30', ''), "
              "(2, '中文', 3, '2024-02-29', null, null)")))
      << fx_.Direct().LastError();
  LogWatch log(fx_.LogFolder());
  const Response r = fx_.Send("SELECT",
                              "select id, name, amount, born, stamp, note from {T}item "
                              "where id < 3 order by id");
  ASSERT_EQ(r.resultCode, "SUCCESS") << r.errorInfo;
  EXPECT_EQ(r.errorCode, 0);
  // A SELECT that returns rows carries no SYS_TIME element, unlike the empty SELECT tested below.
  EXPECT_FALSE(r.hasSysTime);
  EXPECT_EQ(r.recordCount, 2);
  ASSERT_EQ(r.fields.size(), 6u);
  ASSERT_EQ(r.rows.size(), 2u);
  // The TYPE codes are compared as numbers exactly as the executor writes them for the id, name,
  // amount, born and stamp columns.
  EXPECT_EQ(r.fields[0].type, 3);
  EXPECT_EQ(r.fields[1].type, 1);
  // A varchar(40) column reports SIZE 41.
  EXPECT_EQ(r.fields[1].size, 41);
  EXPECT_EQ(r.fields[2].type, 8);
  EXPECT_EQ(r.fields[3].type, 9);
  EXPECT_EQ(r.fields[4].type, 11);
  // ISNULL of STRUCT looks at the first row only.
  EXPECT_TRUE(r.fields[3].firstNull);
  EXPECT_FALSE(r.fields[4].firstNull);

  EXPECT_EQ(r.Value(0, "id"), "1");
  // The expected VALUE shows the &l&t; and &g&t; forms read back as < and >, while the quotes and
  // the lone ampersand are kept as stored.
  EXPECT_EQ(r.Value(0, "name"), "a<b>c \"q\" & z");
  // 12.50 reads back as 12.5 and 3 as 3: trailing zeros of the numeric value are not written.
  EXPECT_EQ(r.Value(0, "amount"), "12.5");
  // A null cell has ISNULL TRUE and the VALUE text "null", while the empty note below is not null
  // and has an empty VALUE.
  EXPECT_TRUE(r.rows[0][3].isNull);
  EXPECT_EQ(r.Value(0, "born"), "null");
  EXPECT_EQ(r.Value(0, "stamp"), "2024-01-05 10:20:30");
  EXPECT_FALSE(r.rows[0][5].isNull);
  EXPECT_EQ(r.Value(0, "note"), "");
  EXPECT_EQ(r.Value(1, "name"), "中文");
  EXPECT_EQ(r.Value(1, "amount"), "3");
  EXPECT_EQ(r.Value(1, "born"), "2024-02-29");
  EXPECT_TRUE(r.rows[1][4].isNull);
  // Both log lines must appear after the LogWatch was made, so they come from this request.
  EXPECT_TRUE(log.Contains("finished."));
  EXPECT_TRUE(log.Contains("build 2records."));
}

// A query that matches nothing answers SUCCESS with no recordset and no STRUCT fields, but with a
// SYS_TIME element and a log line about the zero count.
TEST_P(QueryStatementsTest, SelectWithoutRowsHasNoRecordSet) {
  LogWatch log(fx_.LogFolder());
  const Response r = fx_.Send("SELECT", "select * from {T}item where id < 0");
  EXPECT_EQ(r.resultCode, "SUCCESS");
  EXPECT_EQ(r.errorCode, 0);
  EXPECT_FALSE(r.hasRecordSet);
  EXPECT_TRUE(r.fields.empty());
  EXPECT_TRUE(r.hasSysTime);
  EXPECT_TRUE(log.Contains("recordcount is 0!"));
}

TEST_P(QueryStatementsTest, FailingStatementIsLoggedAndAnswered) {
  LogWatch log(fx_.LogFolder());
  // The table named here is never created, so the insert fails on every back end.
  const std::string sql = "insert into {T}missing values (1)";
  const Response r = fx_.Send("INSERT", sql);
  EXPECT_EQ(r.resultCode, "FAIL");
  EXPECT_EQ(r.errorCode, -2);
  EXPECT_FALSE(r.errorInfo.empty());
  // The expected log text uses fx_.Sql(sql) because Send expands {T} before the executor sees the
  // statement.
  EXPECT_TRUE(log.Contains("执行SQL命令:" + fx_.Sql(sql) + " 出现错误:"));
}

// The cases run in order against the same log table, so rowsAfter adds up: trailing inserts a and
// b giving 2, rollback adds nothing leaving 2, and blank entry adds e and g giving 4.
TEST_P(QueryStatementsTest, TransactionCommitsAllOrNothing) {
  struct Case {
    const char* name;
    const char* text;
    const char* resultCode;
    const char* rowsAfter;
  } cases[] = {
      // Two statements and a trailing "@@": three entries, the last one empty.
      {"trailing", "insert into {T}log values ('a') @@ insert into {T}log values ('b') @@",
       "SUCCESS", "2"},
      // The second of three fails: the first is rolled back, the third never runs.
      {"rollback",
       "insert into {T}log values ('c') @@ insert into {T}missing values (1) @@ "
       "insert into {T}log values ('d')",
       "FAIL", "2"},
      // A blank entry between two others is skipped.
      {"blank entry", "insert into {T}log values ('e') @@   @@ insert into {T}log values ('g')",
       "SUCCESS", "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Response r = fx_.Send("TRANSACTION", c.text);
    EXPECT_EQ(r.resultCode, c.resultCode);
    if (std::string(c.resultCode) == "FAIL") {
      EXPECT_EQ(r.errorCode, -2);
      // The error text names the missing table with its prefix, which shows which statement
      // failed.
      EXPECT_NE(r.errorInfo.find(fx_.Sql("{T}missing")), std::string::npos) << r.errorInfo;
    }
    EXPECT_EQ(Count("log"), c.rowsAfter);
    // After a commit and after a rollback, the executor's connection is left with no open
    // transaction.
    EXPECT_FALSE(fx_.Executor().Connection()->InTransaction());
  }
  // A text that starts with "@@" is one entry: the whole text, which fails.
  EXPECT_EQ(fx_.Send("TRANSACTION", "@@ insert into {T}log values ('f')").resultCode, "FAIL");
  // 'd' was the third statement of the rolled-back case; a count of 0 shows it never ran.
  EXPECT_EQ(Count("log", "msg = 'd'"), "0");
}

// Each @@ entry is "primary @$@ fallback". The first update changes row 1, so its fallback insert
// into log is skipped. The second update finds no row 2, so its fallback inserts row 2.
TEST_P(QueryStatementsTest, DoubleTransactionRunsTheFallbackOnlyWhenNoRowChanged) {
  ASSERT_TRUE(fx_.Direct().Execute(fx_.Sql("insert into {T}item (id, note) values (1, 'old')")));
  LogWatch log(fx_.LogFolder());
  // The second entry has backslash sequences inside its statements and no spaces around @$@; the
  // expected results show it still splits into its two halves.
  const Response r = fx_.Send(
      "TRANSACTION_DOUBLE",
      "update {T}item set note = 'new' where id = 1 @$@ insert into {T}log values ('fb1') @@ "
      "update {T}item\\\\13;\\\\10;set note = 'x' where id = 2@$@insert into {T}item (id, note)"
      "\\\\13\\\\10;values (2, 'ins') @@ ");
  EXPECT_EQ(r.resultCode, "SUCCESS") << fx_.Executor().LastError();
  EXPECT_EQ(r.errorCode, 0);
  EXPECT_EQ(fx_.Scalar("select note from {T}item where id = 1"), "new");
  EXPECT_EQ(Count("log"), "0");
  EXPECT_EQ(fx_.Scalar("select note from {T}item where id = 2"), "ins");
  // The trailing "@@ " makes a third, blank entry, so the log reports three lines.
  EXPECT_TRUE(log.Contains("sql line count is 3"));
}

// The first entry's update finds no row 5, so its fallback inserts row 5. The second entry's
// primary statement fails on a missing table, and the expected item count of 0 shows that the
// insert was rolled back too.
TEST_P(QueryStatementsTest, DoubleTransactionFailureRollsBack) {
  LogWatch log(fx_.LogFolder());
  const Response r =
      fx_.Send("TRANSACTION_DOUBLE",
               "update {T}item set note = 'n' where id = 5 @$@ insert into {T}item (id) values (5)"
               " @@ update {T}missing set a = 1 @$@ insert into {T}log values ('x')");
  EXPECT_EQ(r.resultCode, "FAIL");
  EXPECT_EQ(r.errorCode, -2);
  // Unlike TRANSACTION, this failure answers with an empty ERRORINFO; the cause appears only in
  // the log.
  EXPECT_EQ(r.errorInfo, "");
  EXPECT_EQ(Count("item"), "0");
  EXPECT_TRUE(log.Contains("do tran fail"));
  EXPECT_FALSE(fx_.Executor().Connection()->InTransaction());
}

// The first entry's update finds no row 9, so its fallback inserts 'once'. The second entry has no
// @$@ and runs by itself; a log count of 1 shows the fallback ran exactly once.
TEST_P(QueryStatementsTest, DoubleTransactionEntryWithoutSeparatorRunsAlone) {
  ASSERT_TRUE(fx_.Direct().Execute(fx_.Sql("insert into {T}item (id, note) values (1, 'a')")));
  // The first entry's fallback must not run again for the second entry.
  const Response r = fx_.Send("TRANSACTION_DOUBLE",
                              "update {T}item set note = 'b' where id = 9 @$@ "
                              "insert into {T}log values ('once') @@ "
                              "update {T}item set note = 'c' where id = 1");
  EXPECT_EQ(r.resultCode, "SUCCESS") << fx_.Executor().LastError();
  EXPECT_EQ(Count("log"), "1");
  EXPECT_EQ(fx_.Scalar("select note from {T}item where id = 1"), "c");
}

// A transaction begun directly on the executor's connection makes both transaction operations
// refuse with -3. After the rollback, a single log row shows that the refused requests inserted
// nothing.
TEST_P(QueryStatementsTest, TransactionStillOpenAnswersMinusThree) {
  DbConnection* connection = fx_.Executor().Connection();
  ASSERT_NE(connection, nullptr);
  ASSERT_TRUE(connection->BeginTransaction());
  Response r = fx_.Send("TRANSACTION", "insert into {T}log values ('t')");
  EXPECT_EQ(r.resultCode, "FAIL");
  EXPECT_EQ(r.errorCode, -3);
  r = fx_.Send("TRANSACTION_DOUBLE", "insert into {T}log values ('t')");
  EXPECT_EQ(r.resultCode, "FAIL");
  EXPECT_EQ(r.errorCode, -3);
  ASSERT_TRUE(connection->Rollback());
  EXPECT_EQ(fx_.Send("TRANSACTION", "insert into {T}log values ('t')").resultCode, "SUCCESS");
  EXPECT_EQ(Count("log"), "1");
}

TEST_P(QueryStatementsTest, ParamInsertBindsScalarTypes) {
  // The param named "ID" is matched to :id, and note has isnull TRUE with a value of x, which is
  // expected to store a null.
  const std::string params =
      ParamElement({{"paramName", "ID"}, {"datatype", "ftInteger"}, {"value", "7"}}) +
      ParamElement({{"paramName", "name"}, {"datatype", "ftString"}, {"value", "名字 x"}}) +
      ParamElement({{"paramName", "amount"}, {"datatype", "ftBCD"}, {"value", "12.25"}}) +
      ParamElement({{"paramName", "born"}, {"datatype", "ftDate"}, {"value", "2024-01-05"}}) +
      ParamElement(
          {{"paramName", "stamp"}, {"datatype", "ftDateTime"}, {"value", "2024-01-05 10:20:30"}}) +
      ParamElement(
          {{"paramName", "note"}, {"datatype", "ftString"}, {"isnull", "TRUE"}, {"value", "x"}});
  const Response r = fx_.Send("PARAM_INSERT",
                              "insert into {T}item (id, name, amount, born, stamp, note) "
                              "values (:id, :name, :amount, :born, :stamp, :note)",
                              ParamsElement(fx_.Sql("{T}item"), params));
  ASSERT_EQ(r.resultCode, "SUCCESS") << r.errorInfo;
  // PARAM_INSERT is expected to report an affected count of 0 even though a row was inserted.
  EXPECT_EQ(r.affectedCount, 0);
  const Response row = fx_.Send("SELECT", "select * from {T}item where id = 7");
  ASSERT_EQ(row.rows.size(), 1u);
  EXPECT_EQ(row.Value(0, "name"), "名字 x");
  EXPECT_EQ(row.Value(0, "amount"), "12.25");
  EXPECT_EQ(row.Value(0, "born"), "2024-01-05");
  EXPECT_EQ(row.Value(0, "stamp"), "2024-01-05 10:20:30");
  EXPECT_EQ(row.Value(0, "note"), "null");
}

TEST_P(QueryStatementsTest, ParamInsertBindsEveryByteType) {
  fx_.CreateTable("bin",
                  "id integer primary key, b12 {BLOB}, b13 {BLOB}, b15 {BLOB}, b17 {BLOB}, "
                  "b30 {BLOB}, c31 varchar(200)");
  // The explicit length keeps the leading NUL byte; the bytes also include markup characters and
  // high bytes.
  const std::string bytes("\x00\x01<>&\"\xFE\xFF", 8);
  const std::string big(5000, '\x5A');  // past the large-object threshold: no row append here
  // ftBytes and ftVarBytes pass their bytes in the buf attribute, the blob kinds in bindata, each
  // as Hex text.
  const std::string params =
      ParamElement({{"paramName", "id"}, {"datatype", "ftInteger"}, {"value", "1"}}) +
      ParamElement({{"paramName", "b12"}, {"datatype", "ftBytes"}, {"buf", Hex(bytes)}}) +
      ParamElement({{"paramName", "b13"}, {"datatype", "ftVarBytes"}, {"buf", Hex("v")}}) +
      ParamElement({{"paramName", "b15"}, {"datatype", "ftBlob"}, {"bindata", Hex(big)}}) +
      ParamElement({{"paramName", "b17"}, {"datatype", "ftGraphic"}, {"bindata", Hex(bytes)}}) +
      ParamElement({{"paramName", "b30"}, {"datatype", "ftOraBlob"}, {"bindata", ""}}) +
      ParamElement({{"paramName", "c31"}, {"datatype", "ftOraClob"}, {"bindata", Hex("clob")}});
  const Response r = fx_.Send("PARAM_INSERT",
                              "insert into {T}bin values (:id, :b12, :b13, :b15, :b17, :b30, :c31)",
                              ParamsElement(fx_.Sql("{T}bin"), params));
  ASSERT_EQ(r.resultCode, "SUCCESS") << r.errorInfo;

  const Response row = fx_.Send("SELECT", "select * from {T}bin where id = 1");
  ASSERT_EQ(row.rows.size(), 1u) << row.errorInfo;
  EXPECT_EQ(row.Value(0, "b12"), Hex(bytes));
  EXPECT_EQ(row.Value(0, "b13"), Hex("v"));
  EXPECT_EQ(row.Value(0, "b15"), Hex(big));
  EXPECT_EQ(row.Value(0, "b17"), Hex(bytes));
  // An empty bindata for ftOraBlob is stored as a null.
  EXPECT_TRUE(row.rows[0][5].isNull);  // no bytes: a null
  // ftOraClob bound to a varchar column reads back as plain text, not as hex.
  EXPECT_EQ(row.Value(0, "c31"), "clob");
}

// Amounts 50 and 500 exceed the limit of 10, so two rows change; the count appears both in the
// AFFECTEDCOUNT element and in the PACKAGE attribute.
TEST_P(QueryStatementsTest, ParamUpdateReportsTheRowsChanged) {
  ASSERT_TRUE(fx_.Direct().Execute(
      fx_.Sql("insert into {T}item (id, amount) values (1, 5), (2, 50), (3, 500)")));
  const std::string params =
      ParamElement({{"paramName", "note"}, {"datatype", "ftString"}, {"value", "big"}}) +
      ParamElement({{"paramName", "limit"}, {"datatype", "ftInteger"}, {"value", "10"}});
  const Response r =
      fx_.Send("PARAM_UPDATE", "update {T}item set note = :note where amount > :limit",
               ParamsElement(fx_.Sql("{T}item"), params));
  ASSERT_EQ(r.resultCode, "SUCCESS") << r.errorInfo;
  EXPECT_EQ(r.affectedCount, 2);
  EXPECT_EQ(r.affectedAttribute, "2");
  EXPECT_EQ(Count("item", "note = 'big'"), "2");
}

// Only :id gets a param, so :name has nothing bound. The same insert text fails under both
// operations, and nothing is inserted.
TEST_P(QueryStatementsTest, ParameterWithoutRequestValueFails) {
  LogWatch log(fx_.LogFolder());
  const std::string params =
      ParamElement({{"paramName", "id"}, {"datatype", "ftInteger"}, {"value", "4"}});
  for (const char* operation : {"PARAM_INSERT", "PARAM_UPDATE"}) {
    SCOPED_TRACE(operation);
    const Response r = fx_.Send(operation, "insert into {T}item (id, name) values (:id, :name)",
                                ParamsElement(fx_.Sql("{T}item"), params));
    EXPECT_EQ(r.resultCode, "FAIL");
    EXPECT_EQ(r.errorCode, -2);
    EXPECT_FALSE(r.errorInfo.empty());
  }
  EXPECT_EQ(Count("item"), "0");
  EXPECT_TRUE(log.Contains("执行SQL命令:"));
}

// One instantiation per ExecBackends entry, with each test name suffixed by the back end's name.
INSTANTIATE_TEST_SUITE_P(Backends, QueryStatementsTest, ::testing::ValuesIn(ExecBackends()),
                         BackendName);

}  // namespace
}  // namespace scr::test
