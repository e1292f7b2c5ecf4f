// Typing of request parameters by database kind and field type, and the row-append
// path of large objects.
#include <gtest/gtest.h>

#include "serverconf/Instance.h"
#include "service/ParamBinder.h"
#include "tests/service/query_test_support.h"

namespace scr::test {
namespace {

using Mode = ParamBinder::Mode;

// Every parameter is named "p". When isnull is set, the value is dropped whatever was passed, so a
// null parameter never carries a value.
TFieldParam Param(int type, std::optional<std::string> value, bool isnull = false,
                  std::string buf = {}, std::string bindata = {}) {
  TFieldParam p;
  p.paramName = "p";
  p.datatype = type;
  p.isnull = isnull;
  p.value = isnull ? std::nullopt : std::move(value);
  p.buf = std::move(buf);
  p.bindata = std::move(bindata);
  return p;
}

// When rowAppend is true, BindOne must return false, and the remaining fields are not checked.
struct BindCase {
  const char* name;
  int kind;
  Mode mode;
  TFieldParam source;
  bool rowAppend;  // asks for the row-append path
  int type;
  bool isNull;
  std::string value;
};

// These lengths sit at and one past the Oracle large-object limit shown by the cases: 4800 bytes
// still bind, while 4801 take the row-append path.
const std::string k4800(4800, 'x');
const std::string k4801(4801, 'x');

class ParamBinderTest : public ::testing::TestWithParam<BindCase> {};

TEST_P(ParamBinderTest, BindsByKindAndType) {
  const BindCase& c = GetParam();
  const ParamBinder binder(c.mode, c.kind);
  DbParam target;
  target.name = "p";
  const bool bound = binder.BindOne(c.source, target);
  // A false return from BindOne is the row-append signal, so it must match rowAppend exactly.
  EXPECT_EQ(!bound, c.rowAppend);
  if (!bound) return;
  EXPECT_EQ(target.type, c.type);
  EXPECT_EQ(target.isNull, c.isNull);
  EXPECT_EQ(target.value, c.value);
}

// What the cases show: SQL Server keeps types 11 and 3. The DB2 kinds map 8 to 6 and 11 to 1, and
// a DB2 null gets type 0. A missing value becomes null. A blob insert honours isnull, while an
// update ignores it. An Oracle insert over 4800 bytes of type 30, 17 or 31 appends. Oracle updates
// and other kinds always bind.
const BindCase kBindCases[] = {
    {"SqlServerDateTime", kDbSqlServer, Mode::kInsert, Param(11, "2024-01-05 10:00:00"), false, 11,
     false, "2024-01-05 10:00:00"},
    {"SqlServerNull", kDbSqlServer, Mode::kInsert, Param(3, "1", true), false, 3, true, ""},
    {"Db2DecimalAsFloat", kDbDb2, Mode::kInsert, Param(8, "1.5"), false, 6, false, "1.5"},
    {"Db2DateTimeAsText", kDbDb2Alt, Mode::kUpdate, Param(11, "2024-01-05 10:00:00"), false, 1,
     false, "2024-01-05 10:00:00"},
    {"Db2NullKeepsType", kDbDb2, Mode::kInsert, Param(3, "1", true), false, 0, true, ""},
    {"EmptyWideStringStaysText", kDbSqlite, Mode::kInsert, Param(24, ""), false, 24, false, ""},
    {"MissingValueIsNull", kDbPostgres, Mode::kInsert, Param(1, std::nullopt), false, 1, true, ""},
    {"BytesWithoutBufAreNull", kDbSqlite, Mode::kInsert, Param(12, std::nullopt), false, 12, true,
     ""},
    {"VarBytes", kDbSqlite, Mode::kUpdate, Param(13, std::nullopt, false, "ab"), false, 13, false,
     "ab"},
    {"BlobInsertNull", kDbSqlite, Mode::kInsert, Param(15, std::nullopt, true, {}, "ab"), false, 15,
     true, ""},
    // An update takes the bytes whatever isnull says.
    {"BlobUpdateIgnoresIsNull", kDbSqlite, Mode::kUpdate, Param(15, std::nullopt, true, {}, "ab"),
     false, 15, false, "ab"},
    {"OracleBlobAtThreshold", kDbOracle, Mode::kInsert, Param(15, std::nullopt, false, {}, k4800),
     false, 15, false, k4800},
    {"OracleBlobPastThreshold", kDbOracle, Mode::kInsert, Param(30, std::nullopt, false, {}, k4801),
     true, 0, false, ""},
    {"OracleGraphicPastThreshold", kDbOracle, Mode::kInsert,
     Param(17, std::nullopt, false, {}, k4801), true, 0, false, ""},
    {"OracleClobPastThreshold", kDbOracle, Mode::kInsert, Param(31, std::nullopt, false, {}, k4801),
     true, 0, false, ""},
    {"OracleUpdateNeverAppends", kDbOracle, Mode::kUpdate,
     Param(15, std::nullopt, false, {}, k4801), false, 15, false, k4801},
    {"OtherKindsNeverAppend", kDbPostgres, Mode::kInsert, Param(15, std::nullopt, false, {}, k4801),
     false, 15, false, k4801},
};

// Each case is named by its name field, so those names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ParamBinderTest, ::testing::ValuesIn(kBindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Parameters match placeholders without regard to case, so ID binds to :id and takes the
// statement's spelling. A request parameter that no placeholder uses is dropped.
TEST(ParamBinderStatementTest, BindsOnlyTheStatementsParametersByName) {
  TFieldParamCollection request;
  TFieldParam a = Param(3, "1");
  a.paramName = "ID";
  TFieldParam unused = Param(1, "x");
  unused.paramName = "other";
  request.Add(a);
  request.Add(unused);
  const ParamBinder binder(Mode::kInsert, kDbSqlite);
  const ParamBinder::Outcome out =
      binder.Bind("insert into t (id, name) values (:id, :name)", request);
  EXPECT_FALSE(out.needsInsertByRow);
  ASSERT_EQ(out.params.size(), 1u);  // :name has no request parameter
  EXPECT_EQ(out.params[0].name, "id");
  EXPECT_EQ(out.params[0].value, "1");
}

// The row-append path: the service writes the statement itself from the
// destination table and the parameter names.
class AppendRowTest : public ExecBackendTest {
 protected:
  void SetUp() override {
    ExecBackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Before each test, the doc table is created with a large-object column, and the default
    // instance is opened.
    fx_.CreateTable("doc",
                    "id integer primary key, title varchar(40), body {BLOB}, note varchar(40)");
    ASSERT_EQ(fx_.Open().resultCode, "SUCCESS") << fx_.Executor().LastError();
  }

  // This builds four parameters in mixed-case names. The body is 6000 bytes of 0x01, over the 4800
  // limit, and note is null.
  TRequest Request(const std::string& dest) {
    TRequest request;
    request.operation = kOpParamInsert;
    request.params.dest = dest;
    TFieldParam id = Param(3, "1");
    id.paramName = "ID";
    TFieldParam title = Param(1, "标题 'quoted'");
    title.paramName = "Title";
    TFieldParam body = Param(15, std::nullopt, false, {}, std::string(6000, '\x01'));
    body.paramName = "body";
    TFieldParam note = Param(1, "n", true);
    note.paramName = "note";
    // Adding them in this order gives the parameter order id, title, body, note, the same order as
    // the table's columns.
    for (TFieldParam* p : {&id, &title, &body, &note}) request.params.Add(*p);
    return request;
  }
};

TEST_P(AppendRowTest, AppendsOneRowWithBoundValues) {
  EXPECT_EQ(fx_.Executor().AppendRow(Request(fx_.Sql("{T}doc"))), TQueryProxy::kExecOk)
      << fx_.Executor().LastError();
  const Response row = fx_.Send("SELECT", "select * from {T}doc");
  ASSERT_EQ(row.rows.size(), 1u);
  EXPECT_EQ(row.Value(0, "title"), "标题 'quoted'");
  // Blob columns come back as hex, so the expected value is Hex of the same 6000 bytes. Column 3
  // is note, which was sent as null.
  EXPECT_EQ(row.Value(0, "body"), Hex(std::string(6000, '\x01')));
  EXPECT_TRUE(row.rows[0][3].isNull);
}

TEST_P(AppendRowTest, UnknownTableOrColumnFails) {
  LogWatch log(fx_.LogFolder());
  fx_.CreateTable("keep", "id integer");
  // The destination carries a trailing statement. The append must fail, log the
  // missing-destination message and leave the keep table in place; if it were dropped, the count
  // query would fail.
  const std::string hostile = fx_.Sql("{T}doc where 1=0; drop table {T}keep; --");
  EXPECT_EQ(fx_.Executor().AppendRow(Request(hostile)), TQueryProxy::kExecFailed);
  EXPECT_TRUE(log.Contains("新增数据时出现错误，目的表不存在,具体错误为:"));
  EXPECT_EQ(fx_.Scalar("select count(*) from {T}keep"), "0");  // still there

  // A parameter named after no column fails with an error that names it, and no row is written.
  TRequest request = Request(fx_.Sql("{T}doc"));
  TFieldParam extra = Param(1, "x");
  extra.paramName = "nosuch";
  request.params.Add(extra);
  EXPECT_EQ(fx_.Executor().AppendRow(request), TQueryProxy::kExecFailed);
  EXPECT_NE(fx_.Executor().LastError().find("nosuch"), std::string::npos);
  EXPECT_EQ(fx_.Scalar("select count(*) from {T}doc"), "0");
}

// Runs the append tests once per back end.
INSTANTIATE_TEST_SUITE_P(Backends, AppendRowTest, ::testing::ValuesIn(ExecBackends()), BackendName);

}  // namespace
}  // namespace scr::test
