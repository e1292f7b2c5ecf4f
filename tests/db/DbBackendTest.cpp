// One table of database cases, run on every back end: SQLite, PostgreSQL, and ODBC
// through the SQLite3, PostgreSQL Unicode and MariaDB Unicode drivers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <span>
#include <thread>

#include "platform/db/DbConnection.h"
#include "platform/db/FieldType.h"
#include "tests/db/DbTestBackends.h"

namespace scr {
namespace {

using test::DbBackendCase;
using test::SqlDialect;
using test::TestServer;

// Each case gives one column type per dialect, the literal inserted into it, and the field type
// code, size and Text() expected back. kMariaDbTypeCases leaves the SQLite fields null and puts
// its types and literals in the PostgreSQL fields.
struct TypeCase {
  const char* sqliteType;
  const char* pgType;
  const char* sqliteLiteral;
  const char* pgLiteral;  // null: same as sqliteLiteral
  int code;
  int size;
  const char* text;                    // Text(): the text form (binary as hex)
  const char* mariaType = nullptr;     // null: same as pgType
  const char* mariaLiteral = nullptr;  // null: same as pgLiteral
};

// SQLite takes sqliteType. MariaDB takes mariaType when it is set, and otherwise pgType as
// PostgreSQL does, so the MariaDB-only table needs no SQLite type.
const char* TypeOf(const TypeCase& c, SqlDialect d) {
  if (d == SqlDialect::kSqlite) return c.sqliteType;
  return d == SqlDialect::kMariaDb && c.mariaType ? c.mariaType : c.pgType;
}

// The literal falls back the same way. MariaDB takes mariaLiteral, then pgLiteral if set, then
// sqliteLiteral; PostgreSQL takes the same steps without the first.
const char* LiteralOf(const TypeCase& c, SqlDialect d) {
  if (d == SqlDialect::kMariaDb && c.mariaLiteral) return c.mariaLiteral;
  return d == SqlDialect::kSqlite || !c.pgLiteral ? c.sqliteLiteral : c.pgLiteral;
}

class DbBackendTest : public ::testing::TestWithParam<DbBackendCase> {
 protected:
  void SetUp() override {
    // The folder name carries the process id and the back end's name, so each run and each back
    // end gets its own SQLite file.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("scr_db_" + std::to_string(getpid()) + "_" + GetParam().name);
    std::filesystem::create_directories(dir);
    dir_ = dir;
    info_ = test::MakeConnectionInfo(GetParam(), (dir / "test.db").string());
    db_ = DbConnection::Open(info_);
    ASSERT_TRUE(db_);
    if (!db_->IsConnected()) {
      // A server back end that cannot be reached skips the test unless ServerRequired demands that
      // server; every other connect failure fails it.
      if (GetParam().server != TestServer::kNone && !test::ServerRequired(GetParam().server)) {
        GTEST_SKIP() << "database server not reachable: " << db_->LastError();
      }
      FAIL() << "connect failed: " << db_->LastError();
    }
    // The process id in the table prefix keeps runs that share one server off each other's tables.
    prefix_ = "dbt" + std::to_string(getpid()) + "_";
  }

  void TearDown() override {
    if (db_ && db_->IsConnected()) {
      // Each table that CreateTable made is dropped here, so a test needs no cleanup of its own.
      for (const std::string& table : tables_) db_->Execute("DROP TABLE " + table);
    }
    // The connection is destroyed before the folder goes, so the SQLite file is closed when it is
    // removed.
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  bool Sqlite() const { return GetParam().dialect == SqlDialect::kSqlite; }
  bool MariaDb() const { return GetParam().dialect == SqlDialect::kMariaDb; }
  // The column type of a byte string in this dialect, and an empty one's literal.
  const char* BytesType() const { return Sqlite() || MariaDb() ? "BLOB" : "BYTEA"; }

  // Creates a table of this test (dropped at the end) and returns its name.
  std::string CreateTable(const std::string& suffix, const std::string& columns) {
    const std::string name = prefix_ + suffix;
    // A table left under the same name by an earlier run is dropped first.
    db_->Execute("DROP TABLE IF EXISTS " + name);
    // EXPECT rather than ASSERT: the name is returned and recorded for TearDown even when creation
    // fails.
    EXPECT_TRUE(db_->Execute("CREATE TABLE " + name + " (" + columns + ")")) << db_->LastError();
    tables_.push_back(name);
    return name;
  }

  std::string ValueText(const DbResultSet& rs, size_t row, size_t col) {
    std::string out;
    // AppendValueText appends to its argument, hence the empty string it starts with.
    rs.AppendValueText(out, row, col);
    return out;
  }

  // Makes a table of one column per case with a row of the values (id 1) and a
  // row of nulls (id 2), reads it back in id order, and checks every column.
  void ExpectTypes(const std::string& suffix, std::span<const TypeCase> cases, std::string& table,
                   DbResultSet& rs) {
    const SqlDialect d = GetParam().dialect;
    // Column 0 is id, so case i lands in column i + 1, named c<i>.
    std::string columns = "id INTEGER";
    std::string values = "1";
    std::string nulls = "2";
    for (size_t i = 0; i < cases.size(); ++i) {
      columns += ", c" + std::to_string(i) + " " + TypeOf(cases[i], d);
      values += std::string(", ") + LiteralOf(cases[i], d);
      nulls += ", NULL";
    }
    table = CreateTable(suffix, columns);
    ASSERT_TRUE(db_->Execute("INSERT INTO " + table + " VALUES (" + values + ")"))
        << db_->LastError();
    ASSERT_TRUE(db_->Execute("INSERT INTO " + table + " VALUES (" + nulls + ")"))
        << db_->LastError();
    // ORDER BY id puts the values row (id 1) at row 0 and the null row at row 1.
    ASSERT_TRUE(db_->Query("SELECT * FROM " + table + " ORDER BY id", rs)) << db_->LastError();
    ASSERT_EQ(rs.RowCount(), 2u);
    ASSERT_EQ(rs.ColumnCount(), cases.size() + 1);
    for (size_t i = 0; i < cases.size(); ++i) {
      const TypeCase& c = cases[i];
      const size_t col = i + 1;
      SCOPED_TRACE(std::string(TypeOf(c, d)) + " = " + LiteralOf(c, d) + " (" +
                   rs.Column(col).nativeType + ")");
      EXPECT_EQ(rs.Column(col).name, "c" + std::to_string(i));
      EXPECT_EQ(rs.Column(col).type, c.code);
      EXPECT_EQ(rs.Column(col).size, c.size);
      EXPECT_FALSE(rs.IsNull(0, col));
      // FirstRowNull looks at row 0 only, which here holds the values.
      EXPECT_FALSE(rs.FirstRowNull(col));
      EXPECT_EQ(rs.Text(0, col), c.text);
      EXPECT_TRUE(rs.IsNull(1, col));
      // AppendValueText writes a null as the word null.
      EXPECT_EQ(ValueText(rs, 1, col), "null");
    }
  }

  std::filesystem::path dir_;
  DbConnectionInfo info_;
  std::unique_ptr<DbConnection> db_;
  std::string prefix_;
  std::vector<std::string> tables_;
};

// A VARCHAR(20) column reports a size of 21 and a CHAR(5) column 6. NUMERIC(9,0) reads as an
// integer, and the TIMESTAMP text drops its .5 second. BOOLEAN takes 1 in SQLite and TRUE in
// PostgreSQL. MariaDB gets DATETIME(1) and an X'' blob literal in place of BYTEA.
const TypeCase kTypeCases[] = {
    {"INTEGER", "INTEGER", "42", nullptr, kFtInteger, 4, "42"},
    {"SMALLINT", "SMALLINT", "-7", nullptr, kFtSmallint, 2, "-7"},
    {"BIGINT", "BIGINT", "9007199254740993", nullptr, kFtLargeint, 8, "9007199254740993"},
    {"VARCHAR(20)", "VARCHAR(20)", "'h\xC3\xA9llo <x> &l&t;'", nullptr, kFtString, 21,
     "h\xC3\xA9llo <x> &l&t;"},
    {"CHAR(5)", "CHAR(5)", "'abcde'", nullptr, kFtFixedChar, 6, "abcde"},
    {"TEXT", "TEXT", "'some text'", nullptr, kFtMemo, 0, "some text"},
    {"NUMERIC(10,2)", "NUMERIC(10,2)", "12.50", nullptr, kFtBCD, 34, "12.5"},
    {"NUMERIC(20,6)", "NUMERIC(20,6)", "1234.5", nullptr, kFtFMTBcd, 34, "1234.5"},
    {"NUMERIC(9,0)", "NUMERIC(9,0)", "17", nullptr, kFtInteger, 4, "17"},
    {"DOUBLE PRECISION", "DOUBLE PRECISION", "1.5", nullptr, kFtFloat, 8, "1.5"},
    {"DOUBLE PRECISION", "DOUBLE PRECISION", "1e20", nullptr, kFtFloat, 8, "1E20"},
    {"DOUBLE PRECISION", "DOUBLE PRECISION", "0.1", nullptr, kFtFloat, 8, "0.1"},
    {"BOOLEAN", "BOOLEAN", "1", "TRUE", kFtBoolean, 2, "True"},
    {"DATE", "DATE", "'2024-01-05'", nullptr, kFtDate, 4, "2024-01-05"},
    {"TIME", "TIME", "'10:20:30'", nullptr, kFtTime, 4, "10:20:30"},
    {"TIMESTAMP", "TIMESTAMP", "'2024-01-05 10:20:30.5'", nullptr, kFtDateTime, 8,
     "2024-01-05 10:20:30", "DATETIME(1)"},
    {"BLOB", "BYTEA", "X'00FF41'", "'\\x00ff41'::bytea", kFtBlob, 0, "00FF41", "BLOB", "X'00FF41'"},
};

TEST_P(DbBackendTest, TypesHaveTheirCodesSizesAndTexts) {
  std::string table;
  DbResultSet rs;
  // The wrapper ends the test at a fatal failure inside ExpectTypes, before table and rs are used.
  ASSERT_NO_FATAL_FAILURE(ExpectTypes("types", kTypeCases, table, rs));
  // The recordset text turns the tokens into angle brackets and writes bytes as hex.
  EXPECT_EQ(ValueText(rs, 0, 4), "h\xC3\xA9llo <x> <");
  // Column 4 holds kTypeCases[3], the VARCHAR value, whose &l&t; comes out of ValueText as <.
  // Column 17, the last, is the blob: Value gives its three raw bytes, NUL included, so the
  // expected string is built with a length.
  EXPECT_EQ(rs.Value(0, std::size(kTypeCases)), std::string("\x00\xFF\x41", 3));

  // First-row nullness follows the order of the rows.
  ASSERT_TRUE(db_->Query("SELECT * FROM " + table + " ORDER BY id DESC", rs));
  // Descending order puts the null row first, so FirstRowNull turns true. The values row, id 1,
  // moves to row 1, where AsInt64 reads 42.
  EXPECT_TRUE(rs.FirstRowNull(1));
  EXPECT_EQ(rs.AsInt64(1, 1), 42);
}

// The engine's own types, beyond the common table.
const TypeCase kMariaDbTypeCases[] = {
    {nullptr, "TINYINT", nullptr, "-5", kFtWord, 2, "-5"},
    {nullptr, "TINYINT(1)", nullptr, "TRUE", kFtBoolean, 2, "True"},
    {nullptr, "BOOLEAN", nullptr, "FALSE", kFtBoolean, 2, "False"},
    {nullptr, "BIT(1)", nullptr, "b'1'", kFtBoolean, 2, "True"},
    {nullptr, "MEDIUMINT", nullptr, "-8388608", kFtInteger, 4, "-8388608"},
    {nullptr, "INT UNSIGNED", nullptr, "4294967295", kFtLargeint, 8, "4294967295"},
    {nullptr, "BIGINT UNSIGNED", nullptr, "18446744073709551615", kFtFMTBcd, 34,
     "18446744073709551615"},
    {nullptr, "DECIMAL(4,0)", nullptr, "1234", kFtInteger, 4, "1234"},
    {nullptr, "DECIMAL(18,4)", nullptr, "-12345678901234.5678", kFtBCD, 34, "-12345678901234.5678"},
    {nullptr, "FLOAT", nullptr, "0.5", kFtFloat, 8, "0.5"},
    {nullptr, "DOUBLE", nullptr, "-2.25e-10", kFtFloat, 8, "-2.25E-10"},
    {nullptr, "DATETIME", nullptr, "'2024-02-29 23:59:59'", kFtDateTime, 8, "2024-02-29 23:59:59"},
    {nullptr, "TIMESTAMP NULL", nullptr, "'2024-01-05 10:20:30'", kFtDateTime, 8,
     "2024-01-05 10:20:30"},
    // CJK of the basic plane and a character of four UTF-8 bytes.
    {nullptr, "VARCHAR(10)", nullptr, "'\xE4\xB8\xAD\xE6\x96\x87\xF0\x9F\x98\x80'", kFtString, 11,
     "\xE4\xB8\xAD\xE6\x96\x87\xF0\x9F\x98\x80"},
    // The driver's length of a text with such a character falls short of its end.
    {nullptr, "TEXT", nullptr, "'\xF0\x9F\x98\x80 \xE5\x9B\x9B\xE5\xAD\x97\xE8\x8A\x82'", kFtMemo,
     0, "\xF0\x9F\x98\x80 \xE5\x9B\x9B\xE5\xAD\x97\xE8\x8A\x82"},
    {nullptr, "CHAR(4)", nullptr, "'\xE5\xBB\xAC\xE5\xB1\xB1'", kFtFixedChar, 5,
     "\xE5\xBB\xAC\xE5\xB1\xB1"},
    {nullptr, "LONGTEXT", nullptr, "'\xF0\xA0\x80\x80 text'", kFtMemo, 0, "\xF0\xA0\x80\x80 text"},
    {nullptr, "VARBINARY(16)", nullptr, "X'0001FF'", kFtVarBytes, 18, "0001FF"},
    {nullptr, "BINARY(2)", nullptr, "X'ABCD'", kFtBytes, 2, "ABCD"},
    {nullptr, "LONGBLOB", nullptr, "X'DEADBEEF'", kFtBlob, 0, "DEADBEEF"},
};

// Only MariaDB runs this table, whose cases hold no SQLite fields. TINYINT reads as kFtWord, INT
// UNSIGNED as kFtLargeint and BIGINT UNSIGNED as kFtFMTBcd. VARCHAR(10) and CHAR(4) report 11 and
// 5, however many bytes their characters take.
TEST_P(DbBackendTest, MariaDbTypesHaveTheirCodesSizesAndTexts) {
  if (!MariaDb()) GTEST_SKIP() << "MariaDB's own types";
  std::string table;
  DbResultSet rs;
  ExpectTypes("mtypes", kMariaDbTypeCases, table, rs);
}

TEST_P(DbBackendTest, EmptyTextAndEmptyBytesFollowTheValueTextRules) {
  const std::string table = CreateTable("empty", std::string("s VARCHAR(10), b ") + BytesType());
  // The empty byte literal differs by dialect: X'' for SQLite and MariaDB, ''::bytea for
  // PostgreSQL.
  ASSERT_TRUE(db_->Execute("INSERT INTO " + table + " VALUES ('', " +
                           (Sqlite() || MariaDb() ? "X''" : "''::bytea") + ")"))
      << db_->LastError();
  DbResultSet rs;
  ASSERT_TRUE(db_->Query("SELECT s, b FROM " + table, rs)) << db_->LastError();
  ASSERT_EQ(rs.RowCount(), 1u);
  EXPECT_FALSE(rs.IsNull(0, 0));
  // Neither value is null in the row; only their text forms differ.
  EXPECT_FALSE(rs.IsNull(0, 1));
  EXPECT_EQ(ValueText(rs, 0, 0), "");      // text keeps its empty form
  EXPECT_EQ(ValueText(rs, 0, 1), "null");  // an empty blob is written as null
}

TEST_P(DbBackendTest, QueryWithoutRowsKeepsItsColumns) {
  const std::string table = CreateTable("norows", "a INTEGER, b VARCHAR(10)");
  DbResultSet rs;
  ASSERT_TRUE(db_->Query("SELECT a, b FROM " + table + " WHERE a = 1", rs)) << db_->LastError();
  EXPECT_TRUE(rs.Empty());
  EXPECT_EQ(rs.RowCount(), 0u);
  ASSERT_EQ(rs.ColumnCount(), 2u);
  EXPECT_EQ(rs.Column(1).name, "b");
  // With no row 0, FirstRowNull reports false rather than failing.
  EXPECT_FALSE(rs.FirstRowNull(0));
}

TEST_P(DbBackendTest, StatementsReportRowsAffected) {
  const std::string table = CreateTable("affected", "a INTEGER, b VARCHAR(10)");
  int64_t n = -1;
  ASSERT_TRUE(db_->Execute("INSERT INTO " + table + " VALUES (1, 'x'), (2, 'x'), (3, 'y')", &n))
      << db_->LastError();
  EXPECT_EQ(n, 3);
  ASSERT_TRUE(db_->Execute("UPDATE " + table + " SET a = a + 10 WHERE b = 'x'", &n));
  EXPECT_EQ(n, 2);
  ASSERT_TRUE(db_->Execute("UPDATE " + table + " SET a = 0 WHERE b = 'none'", &n));
  EXPECT_EQ(n, 0);
  ASSERT_TRUE(db_->Execute("DELETE FROM " + table, &n));
  EXPECT_EQ(n, 3);
  // A SELECT run through Execute reports no rows affected.
  ASSERT_TRUE(db_->Execute("SELECT * FROM " + table, &n));
  EXPECT_EQ(n, 0);
}

TEST_P(DbBackendTest, TransactionsCommitAndRollBack) {
  const std::string table = CreateTable("tx", "a INTEGER");
  DbResultSet rs;
  EXPECT_FALSE(db_->InTransaction());
  ASSERT_TRUE(db_->BeginTransaction()) << db_->LastError();
  EXPECT_TRUE(db_->InTransaction());
  // A second BeginTransaction fails and leaves the first transaction open; the commit below still
  // stores row 1.
  EXPECT_FALSE(db_->BeginTransaction());  // no nesting
  ASSERT_TRUE(db_->Execute("INSERT INTO " + table + " VALUES (1)"));
  ASSERT_TRUE(db_->Commit()) << db_->LastError();
  EXPECT_FALSE(db_->InTransaction());

  ASSERT_TRUE(db_->BeginTransaction());
  ASSERT_TRUE(db_->Execute("INSERT INTO " + table + " VALUES (2)"));
  EXPECT_FALSE(db_->Execute("INSERT INTO no_such_table_" + prefix_ + " VALUES (3)"));
  // A failed statement leaves the transaction open, and the rollback then removes row 2.
  EXPECT_TRUE(db_->InTransaction());
  ASSERT_TRUE(db_->Rollback()) << db_->LastError();
  EXPECT_FALSE(db_->InTransaction());
  EXPECT_FALSE(db_->Commit());  // nothing open

  ASSERT_TRUE(db_->Query("SELECT a FROM " + table + " ORDER BY a", rs));
  ASSERT_EQ(rs.RowCount(), 1u);
  EXPECT_EQ(rs.Text(0, 0), "1");

  // Without a transaction every statement stands on its own.
  ASSERT_TRUE(db_->Execute("INSERT INTO " + table + " VALUES (4)"));
  ASSERT_TRUE(db_->Query("SELECT count(*) FROM " + table, rs));
  // Row 1 and the autocommitted row 4 make a count of 2.
  EXPECT_EQ(rs.AsInt64(0, 0), 2);

  if (GetParam().backend == DbBackend::kPostgres) {
    // The server turns COMMIT of a failed transaction into a rollback: not a success.
    ASSERT_TRUE(db_->BeginTransaction());
    ASSERT_TRUE(db_->Execute("INSERT INTO " + table + " VALUES (7)"));
    EXPECT_FALSE(db_->Execute("INSERT INTO no_such_table_" + prefix_ + " VALUES (8)"));
    // Row 7 is lost with the failed transaction, so this block changes none of the counts below.
    EXPECT_FALSE(db_->Commit());
    EXPECT_NE(db_->LastError().find("rolled back"), std::string::npos) << db_->LastError();
    EXPECT_FALSE(db_->InTransaction());
  }

  // Reconnecting inside a transaction drops its work and leaves no transaction open.
  ASSERT_TRUE(db_->BeginTransaction());
  ASSERT_TRUE(db_->Execute("INSERT INTO " + table + " VALUES (5)"));
  // Reconnect drops row 5 along with the open transaction. Rows 1, 4 and 6 remain, so row 2 of the
  // sorted result is 6.
  ASSERT_TRUE(db_->Reconnect()) << db_->LastError();
  EXPECT_FALSE(db_->InTransaction());
  ASSERT_TRUE(db_->Execute("INSERT INTO " + table + " VALUES (6)")) << db_->LastError();
  ASSERT_TRUE(db_->Query("SELECT a FROM " + table + " ORDER BY a", rs));
  ASSERT_EQ(rs.RowCount(), 3u);
  EXPECT_EQ(rs.Text(2, 0), "6");
}

// A parameter's field type and value, and the Text() expected once it is stored; valueLength lets
// a value hold NUL bytes.
struct ParamCase {
  const char* sqliteType;
  const char* pgType;
  int type;
  const char* value;
  size_t valueLength;  // 0: strlen
  const char* text;    // Text() of the stored value
};

// Several field types share one column type: kFtWord and kFtAutoInc go into INTEGER and
// kFtCurrency into DOUBLE PRECISION. The text types go into VARCHAR or TEXT, and every binary type
// goes into BLOB or BYTEA and is read back as hex.
const ParamCase kParamCases[] = {
    {"SMALLINT", "SMALLINT", kFtSmallint, "-7", 0, "-7"},
    {"INTEGER", "INTEGER", kFtInteger, "42", 0, "42"},
    {"INTEGER", "INTEGER", kFtWord, "200", 0, "200"},
    {"INTEGER", "INTEGER", kFtAutoInc, "5", 0, "5"},
    {"BIGINT", "BIGINT", kFtLargeint, "9007199254740993", 0, "9007199254740993"},
    {"BOOLEAN", "BOOLEAN", kFtBoolean, "True", 0, "True"},
    {"DOUBLE PRECISION", "DOUBLE PRECISION", kFtFloat, "1.5", 0, "1.5"},
    {"DOUBLE PRECISION", "DOUBLE PRECISION", kFtCurrency, "12.25", 0, "12.25"},
    {"NUMERIC(10,2)", "NUMERIC(10,2)", kFtBCD, "12.50", 0, "12.5"},
    {"NUMERIC(20,6)", "NUMERIC(20,6)", kFtFMTBcd, "1234.5", 0, "1234.5"},
    {"DATE", "DATE", kFtDate, "2024-01-05", 0, "2024-01-05"},
    {"TIME", "TIME", kFtTime, "10:20:30", 0, "10:20:30"},
    {"TIMESTAMP", "TIMESTAMP", kFtDateTime, "2024-01-05 10:20:30", 0, "2024-01-05 10:20:30"},
    {"VARCHAR(40)", "VARCHAR(40)", kFtString, "it's <a> & \"b\"", 0, "it's <a> & \"b\""},
    {"VARCHAR(40)", "VARCHAR(40)", kFtWideString, "\xE4\xB8\xAD\xE6\x96\x87 wide", 0,
     "\xE4\xB8\xAD\xE6\x96\x87 wide"},
    {"VARCHAR(40)", "VARCHAR(40)", kFtFixedChar, "fixed", 0, "fixed"},
    {"TEXT", "TEXT", kFtMemo, "memo\r\ntext", 0, "memo\r\ntext"},
    {"TEXT", "TEXT", kFtOraClob, "clob text", 0, "clob text"},
    {"BLOB", "BYTEA", kFtBytes, "\x01\x00\x02", 3, "010002"},
    {"BLOB", "BYTEA", kFtVarBytes, "\xFF\x00", 2, "FF00"},
    {"BLOB", "BYTEA", kFtBlob, "\x00\x7F\x80", 3, "007F80"},
    {"BLOB", "BYTEA", kFtGraphic, "GIF8", 4, "47494638"},
    {"BLOB", "BYTEA", kFtOraBlob, "\x10\x20", 2, "1020"},
};

const char* ParamColumnType(const ParamCase& c, SqlDialect d) {
  if (d == SqlDialect::kSqlite) return c.sqliteType;
  // MariaDB takes the SQLite type BLOB for the BYTEA cases; the other cases keep the PostgreSQL
  // type.
  if (d == SqlDialect::kMariaDb && std::strcmp(c.pgType, "BYTEA") == 0) return c.sqliteType;
  return c.pgType;
}

TEST_P(DbBackendTest, NamedParametersBindEveryType) {
  std::string columns = "id INTEGER";
  // Markers are written :ID, :P0, :P1 and so on, while the parameters are named id, Id, p0 and so
  // on.
  std::string markers = ":ID";
  for (size_t i = 0; i < std::size(kParamCases); ++i) {
    columns +=
        ", c" + std::to_string(i) + " " + ParamColumnType(kParamCases[i], GetParam().dialect);
    markers += ", :P" + std::to_string(i);
  }
  const std::string table = CreateTable("params", columns);
  const std::string insert = "INSERT INTO " + table + " VALUES (" + markers + ")";

  // Names differ from the markers in letter case: matching ignores it.
  DbParams values{DbParam::Text("id", "1", kFtInteger)};
  DbParams nulls{DbParam::Text("Id", "2", kFtInteger)};
  for (size_t i = 0; i < std::size(kParamCases); ++i) {
    const ParamCase& c = kParamCases[i];
    const size_t length = c.valueLength ? c.valueLength : std::strlen(c.value);
    values.push_back({"p" + std::to_string(i), c.type, false, std::string(c.value, length)});
    // The second row binds every parameter as a null of its own type.
    nulls.push_back(DbParam::Null("p" + std::to_string(i), c.type));
  }
  int64_t n = 0;
  ASSERT_TRUE(db_->ExecuteParams(insert, values, &n)) << db_->LastError();
  EXPECT_EQ(n, 1);
  ASSERT_TRUE(db_->ExecuteParams(insert, nulls, &n)) << db_->LastError();

  DbResultSet rs;
  // The one parameter iD fills both :id and :ID, and the query finds only row 1.
  ASSERT_TRUE(db_->QueryParams("SELECT * FROM " + table + " WHERE id = :id OR id = :ID ORDER BY id",
                               {DbParam::Text("iD", "1", kFtInteger)}, rs))
      << db_->LastError();
  ASSERT_EQ(rs.RowCount(), 1u);
  for (size_t i = 0; i < std::size(kParamCases); ++i) {
    SCOPED_TRACE(std::string(FieldTypeName(kParamCases[i].type)) + " into " +
                 ParamColumnType(kParamCases[i], GetParam().dialect));
    EXPECT_EQ(rs.Text(0, i + 1), kParamCases[i].text);
  }
  // The null row is read without parameters, and every column of it must be null.
  ASSERT_TRUE(db_->Query("SELECT * FROM " + table + " WHERE id = 2", rs));
  ASSERT_EQ(rs.RowCount(), 1u);
  for (size_t i = 0; i < std::size(kParamCases); ++i) {
    EXPECT_TRUE(rs.IsNull(0, i + 1)) << FieldTypeName(kParamCases[i].type);
  }
}

TEST_P(DbBackendTest, MissingParameterFailsWithItsName) {
  const std::string table = CreateTable("missing", "a INTEGER, b VARCHAR(10)");
  EXPECT_FALSE(db_->ExecuteParams("INSERT INTO " + table + " VALUES (:a, :b)",
                                  {DbParam::Text("a", "1", kFtInteger)}));
  // The error names the marker that found no parameter.
  EXPECT_NE(db_->LastError().find(":b"), std::string::npos) << db_->LastError();
  // Extra parameters are ignored; a colon in quotes or a comment is no parameter.
  EXPECT_TRUE(
      db_->ExecuteParams("INSERT INTO " + table + " VALUES (:a, ':b') -- :c",
                         {DbParam::Text("a", "1", kFtInteger), DbParam::Text("unused", "x")}))
      << db_->LastError();
  DbResultSet rs;
  ASSERT_TRUE(db_->Query("SELECT b FROM " + table, rs));
  ASSERT_EQ(rs.RowCount(), 1u);
  // The failed first insert added nothing, so the one row comes from the second insert, with the
  // quoted ':b' stored as text.
  EXPECT_EQ(rs.Text(0, 0), ":b");
}

TEST_P(DbBackendTest, LargeObjectsRoundTrip) {
  const std::string table =
      CreateTable("lob", std::string("id INTEGER, b ") + BytesType() + ", t TEXT");
  // 20000 bytes that include NULs, and about 12000 bytes of multibyte text with < and &.
  std::string bytes(20000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  std::string text;
  while (text.size() < 12000) text += "line \xE4\xB8\xAD <&> ";
  for (const int type : {kFtBlob, kFtGraphic, kFtOraBlob}) {
    SCOPED_TRACE(FieldTypeName(type));
    // Each type writes its own row, keyed by its type code, so the query finds only that row.
    ASSERT_TRUE(db_->ExecuteParams(
        "INSERT INTO " + table + " VALUES (:id, :b, :t)",
        {DbParam::Text("id", std::to_string(type), kFtInteger), DbParam::Bytes("b", bytes, type),
         DbParam::Text("t", text, kFtOraClob)}))
        << db_->LastError();
    DbResultSet rs;
    ASSERT_TRUE(db_->QueryParams("SELECT b, t FROM " + table + " WHERE id = :id",
                                 {DbParam::Text("id", std::to_string(type), kFtInteger)}, rs))
        << db_->LastError();
    ASSERT_EQ(rs.RowCount(), 1u);
    EXPECT_TRUE(IsBinaryFieldType(rs.Column(0).type));
    EXPECT_EQ(rs.Value(0, 0).size(), bytes.size());
    // EXPECT_TRUE with == keeps a failure from printing the whole values.
    EXPECT_TRUE(rs.Value(0, 0) == bytes);
    EXPECT_TRUE(rs.Value(0, 1) == text);
  }
}

TEST_P(DbBackendTest, StatementErrorKeepsTheDatabaseMessage) {
  DbResultSet rs;
  const std::string missing = prefix_ + "does_not_exist";
  EXPECT_FALSE(db_->Query("SELECT * FROM " + missing, rs));
  // The message carries the database's own text, which names the missing table.
  EXPECT_NE(db_->LastError().find(missing), std::string::npos) << db_->LastError();
  // A statement error does not count as a lost connection.
  EXPECT_FALSE(db_->ConnectionLost());
  EXPECT_TRUE(db_->IsConnected());
  EXPECT_FALSE(db_->Execute("THIS IS NOT SQL"));
  EXPECT_FALSE(db_->LastError().empty());
  // The connection stays usable.
  ASSERT_TRUE(db_->Query("SELECT 1 AS one", rs)) << db_->LastError();
  EXPECT_EQ(rs.Text(0, 0), "1");
  EXPECT_EQ(rs.Column(0).name, "one");
}

// Has the server end this connection's session from a second connection.
void TerminateSession(DbConnection& db, const DbConnectionInfo& info, SqlDialect dialect) {
  const bool maria = dialect == SqlDialect::kMariaDb;
  DbResultSet rs;
  // The session id comes from the connection to be ended; a second connection, opened with the
  // same settings, does the ending.
  ASSERT_TRUE(db.Query(maria ? "SELECT CONNECTION_ID()" : "SELECT pg_backend_pid()", rs))
      << db.LastError();
  const std::string pid = rs.Text(0, 0);
  std::unique_ptr<DbConnection> admin = DbConnection::Open(info);
  ASSERT_TRUE(admin->IsConnected()) << admin->LastError();
  if (maria) {
    ASSERT_TRUE(admin->Execute("KILL " + pid)) << admin->LastError();
    return;
  }
  ASSERT_TRUE(admin->Query("SELECT pg_terminate_backend(" + pid + ")", rs)) << admin->LastError();
  // pg_terminate_backend returns a boolean, whose text is True.
  EXPECT_EQ(rs.Text(0, 0), "True");
}

TEST_P(DbBackendTest, ReconnectsAfterTheServerClosedTheConnection) {
  DbResultSet rs;
  if (GetParam().server == TestServer::kNone) {
    // A file database cannot be taken away; reconnecting still works.
    ASSERT_TRUE(db_->Reconnect()) << db_->LastError();
    ASSERT_TRUE(db_->Query("SELECT 1", rs));
    return;
  }
  ASSERT_NO_FATAL_FAILURE(TerminateSession(*db_, info_, GetParam().dialect));
  // The first statement after the loss fails and says why.
  bool failed = false;
  // The loss may show only after a while, so the probe runs up to 50 times, 50 ms apart.
  for (int i = 0; i < 50 && !failed; ++i) {
    failed = !db_->Query("SELECT 1", rs);
    if (!failed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(failed);
  EXPECT_TRUE(db_->ConnectionLost()) << db_->LastError();
  EXPECT_FALSE(db_->IsConnected());
  ASSERT_TRUE(db_->Reconnect()) << db_->LastError();
  ASSERT_TRUE(db_->Query("SELECT 2", rs)) << db_->LastError();
  EXPECT_EQ(rs.Text(0, 0), "2");

  if (GetParam().backend == DbBackend::kPostgres) {
    // Natively the loss shows before any statement, so a caller can reconnect first.
    ASSERT_NO_FATAL_FAILURE(TerminateSession(*db_, info_, GetParam().dialect));
    bool noticed = false;
    // Up to 100 checks 50 ms apart, about five seconds, for IsConnected to see the loss.
    for (int i = 0; i < 100 && !noticed; ++i) {
      noticed = !db_->IsConnected();
      if (!noticed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(noticed);
    EXPECT_TRUE(db_->ConnectionLost());
    ASSERT_TRUE(db_->Reconnect()) << db_->LastError();
    ASSERT_TRUE(db_->Query("SELECT 3", rs)) << db_->LastError();
  }
}

// A statement that runs until it is stopped.
std::string EndlessQuery(SqlDialect d) {
  // The cross join of two million-row sequences gives 10^12 products to sum.
  if (d == SqlDialect::kMariaDb) {
    // A function such as SLEEP() stopped by KILL QUERY returns a value, not an error.
    return "SELECT SUM(a.seq * b.seq) FROM seq_1_to_1000000 a, seq_1_to_1000000 b";
  }
  return d == SqlDialect::kSqlite
             ? "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
               "SELECT count(*) FROM c"
             : "SELECT pg_sleep(600)";
}

TEST_P(DbBackendTest, CommandTimeOutStopsAStatement) {
  // The time-out is in seconds; the default is set back before the next query.
  db_->SetCommandTimeout(1);
  DbResultSet rs;
  EXPECT_FALSE(db_->Query(EndlessQuery(GetParam().dialect), rs));
  EXPECT_NE(db_->LastError().find("time-out"), std::string::npos) << db_->LastError();
  db_->SetCommandTimeout(kDefaultCommandTimeoutSeconds);
  ASSERT_TRUE(db_->Query("SELECT 3", rs)) << db_->LastError();
  EXPECT_EQ(rs.Text(0, 0), "3");
}

TEST_P(DbBackendTest, CancelFromAnotherThreadStopsAStatement) {
  std::atomic<bool> done{false};
  // Cancel is called every 100 ms until the query has returned, so a call lands while the
  // statement runs.
  std::thread canceler([&] {
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      db_->Cancel();
    }
  });
  DbResultSet rs;
  const bool ok = db_->Query(EndlessQuery(GetParam().dialect), rs);
  done = true;
  canceler.join();
  EXPECT_FALSE(ok);
  // The error text says the statement was canceled.
  EXPECT_NE(db_->LastError().find("cancel"), std::string::npos) << db_->LastError();
  ASSERT_TRUE(db_->Query("SELECT 4", rs)) << db_->LastError();
  EXPECT_EQ(rs.Text(0, 0), "4");
}

// n rows of (x, "r" + x), or rows without end for n = 0.
std::string CountingRows(SqlDialect d, int n) {
  if (d == SqlDialect::kMariaDb) {
    // The engine's sequence tables; its recursion stops after 1000 rounds.
    return "SELECT seq AS x, CONCAT('r', seq) AS t FROM seq_1_to_" +
           std::to_string(n > 0 ? n : 2000000000);
  }
  if (d == SqlDialect::kSqlite) {
    return "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c" +
           (n > 0 ? " WHERE x < " + std::to_string(n) : std::string()) +
           ") SELECT x, 'r' || x AS t FROM c";
  }
  // In the select list the series streams; in FROM it would be made whole first.
  return "SELECT x, 'r' || x AS t FROM (SELECT generate_series(1, " +
         std::to_string(n > 0 ? n : 2000000000) + ") AS x) g";
}

// What a batched query handed over: the size of each batch and the rows' texts.
struct Batches {
  std::vector<size_t> sizes;
  std::vector<std::string> rows;
  // Each batch's size and rows are recorded. The reader returns false, which stops the query, once
  // the batch count equals stopAfter, so the default -1 never stops it.
  DbConnection::BatchReader Reader(int stopAfter = -1) {
    return [this, stopAfter](const DbResultSet& batch) {
      sizes.push_back(batch.RowCount());
      for (size_t r = 0; r < batch.RowCount(); ++r) {
        rows.push_back(batch.Text(r, 0) + "|" + batch.Text(r, 1));
      }
      return static_cast<int>(sizes.size()) != stopAfter;
    };
  }
};

TEST_P(DbBackendTest, BatchedQueryHandsOverEveryRowInBatches) {
  DbResultSet whole;
  ASSERT_TRUE(db_->Query(CountingRows(GetParam().dialect, 25), whole)) << db_->LastError();
  DbResultSet batch;
  Batches got;
  ASSERT_TRUE(db_->QueryBatches(CountingRows(GetParam().dialect, 25), batch, 10, got.Reader()))
      << db_->LastError();
  // 25 rows in batches of 10 give 10, 10 and 5.
  EXPECT_EQ(got.sizes, (std::vector<size_t>{10, 10, 5}));
  ASSERT_EQ(got.rows.size(), whole.RowCount());
  for (size_t r = 0; r < whole.RowCount(); ++r) {
    EXPECT_EQ(got.rows[r], whole.Text(r, 0) + "|" + whole.Text(r, 1));
  }
  // The columns stay, as the whole result has them; the rows are gone.
  ASSERT_EQ(batch.ColumnCount(), 2u);
  EXPECT_EQ(batch.RowCount(), 0u);
  for (size_t c = 0; c < 2; ++c) {
    EXPECT_EQ(batch.Column(c).name, whole.Column(c).name);
    EXPECT_EQ(batch.Column(c).type, whole.Column(c).type);
    EXPECT_EQ(batch.Column(c).size, whole.Column(c).size);
  }

  // No rows: no batch, but the columns.
  Batches none;
  ASSERT_TRUE(
      db_->QueryBatches("SELECT * FROM (" + CountingRows(GetParam().dialect, 3) + ") q WHERE x > 5",
                        batch, 10, none.Reader()))
      << db_->LastError();
  // With no rows the reader is never called.
  EXPECT_TRUE(none.sizes.empty());
  EXPECT_EQ(batch.ColumnCount(), 2u);
}

// For x from 1 to 23, x / 24 is 0 and abs gets -9223372036854775807. At 24 the quotient is 1, so
// the argument becomes the smallest 64-bit integer, whose abs cannot be represented. MariaDB uses
// DIV for the integer division.
TEST_P(DbBackendTest, BatchedQueryFailingMidwayFailsWhole) {
  // abs() of the smallest integer fails at x = 24, after 23 rows.
  const std::string sql = std::string("SELECT x, abs(-9223372036854775807 - (x ") +
                          (MariaDb() ? "DIV" : "/") + " 24)) AS v FROM (" +
                          CountingRows(GetParam().dialect, 30) + ") q";
  DbResultSet batch;
  Batches got;
  EXPECT_FALSE(db_->QueryBatches(sql, batch, 10, got.Reader()));
  EXPECT_FALSE(db_->LastError().empty());
  EXPECT_LE(got.rows.size(), 23u);
  // At most the 23 good rows arrive. Natively two full batches are handed on, and the three rows
  // of the third batch go with the failure.
  if (GetParam().backend != DbBackend::kOdbc) {
    // Native back ends hand rows on as they come (a driver may read all first).
    EXPECT_EQ(got.sizes, (std::vector<size_t>{10, 10}));
  }
  // A failed batched query leaves no columns in batch.
  EXPECT_EQ(batch.ColumnCount(), 0u);
  DbResultSet rs;
  ASSERT_TRUE(db_->Query("SELECT 5", rs)) << db_->LastError();
  EXPECT_EQ(rs.Text(0, 0), "5");
}

// Reader(1) stops the query after its first batch of 100 rows, and the error text says so.
TEST_P(DbBackendTest, ReaderStopsABatchedQuery) {
  // Without end natively; drivers that read the whole result first get a finite one.
  const int rows = GetParam().backend == DbBackend::kOdbc ? 50000 : 0;
  DbResultSet batch;
  Batches got;
  EXPECT_FALSE(
      db_->QueryBatches(CountingRows(GetParam().dialect, rows), batch, 100, got.Reader(1)));
  EXPECT_NE(db_->LastError().find("stopped"), std::string::npos) << db_->LastError();
  EXPECT_EQ(got.sizes, (std::vector<size_t>{100}));
  DbResultSet rs;
  ASSERT_TRUE(db_->Query("SELECT 6", rs)) << db_->LastError();
  EXPECT_EQ(rs.Text(0, 0), "6");

  // Inside a transaction the transaction survives the stop.
  const std::string table = CreateTable("stop", "id INTEGER");
  ASSERT_TRUE(db_->BeginTransaction()) << db_->LastError();
  ASSERT_TRUE(db_->Execute("INSERT INTO " + table + " VALUES (7)")) << db_->LastError();
  Batches some;
  // Stopping after two batches ends only the query; the commit that follows still stores row 7.
  EXPECT_FALSE(
      db_->QueryBatches(CountingRows(GetParam().dialect, 5000), batch, 100, some.Reader(2)));
  EXPECT_EQ(some.sizes.size(), 2u);
  ASSERT_TRUE(db_->Commit()) << db_->LastError();
  ASSERT_TRUE(db_->Query("SELECT id FROM " + table, rs)) << db_->LastError();
  ASSERT_EQ(rs.RowCount(), 1u);
  EXPECT_EQ(rs.Text(0, 0), "7");
}

TEST_P(DbBackendTest, CancelAndTimeOutReachABatchedQuery) {
  if (GetParam().backend == DbBackend::kOdbc) {
    GTEST_SKIP() << "drivers read a whole result before the first row";
  }
  DbResultSet batch;
  // Canceled while rows still come (the reader is on the same thread as the query).
  Batches canceled;
  // Cancel is called inside the first reader call, which still returns true, so the stop must come
  // from a later fetch.
  auto cancelFirst = [&](const DbResultSet& b) {
    if (canceled.sizes.empty()) db_->Cancel();
    return canceled.Reader()(b);
  };
  EXPECT_FALSE(db_->QueryBatches(CountingRows(GetParam().dialect, 0), batch, 1000, cancelFirst));
  EXPECT_NE(db_->LastError().find("cancel"), std::string::npos) << db_->LastError();

  // The command time-out covers the whole statement, not each row.
  db_->SetCommandTimeout(1);
  Batches slow;
  auto slowReader = [&](const DbResultSet& b) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return slow.Reader()(b);
  };
  // Each batch costs 100 ms in the reader, so batches keep coming until the one-second limit for
  // the whole statement runs out; at least five must arrive first.
  EXPECT_FALSE(db_->QueryBatches(CountingRows(GetParam().dialect, 0), batch, 1000, slowReader));
  EXPECT_NE(db_->LastError().find("time-out"), std::string::npos) << db_->LastError();
  EXPECT_GE(slow.sizes.size(), 5u);
  db_->SetCommandTimeout(kDefaultCommandTimeoutSeconds);
  DbResultSet rs;
  ASSERT_TRUE(db_->Query("SELECT 8", rs)) << db_->LastError();
  EXPECT_EQ(rs.Text(0, 0), "8");
}

TEST_P(DbBackendTest, ConnectFailureIsReported) {
  DbConnectionInfo bad = info_;
  // Each back end fails its own way. SQLite gets a file in a folder that does not exist, with
  // creation off; PostgreSQL an unknown user and a wrong password; ODBC a driver that does not
  // exist.
  if (GetParam().backend == DbBackend::kSqlite) {
    bad.path = (dir_ / "missing" / "none.db").string();
    bad.createIfMissing = false;
  } else if (GetParam().backend == DbBackend::kPostgres) {
    bad.password = "wrong-password";
    bad.user = "no_such_user_scr";
  } else {
    bad.connectionString = "DRIVER={No Such Driver};Database=x";
  }
  // Open still returns a connection object. The failure shows in IsConnected and LastError, and a
  // later query reports a lost connection.
  std::unique_ptr<DbConnection> other = DbConnection::Open(bad);
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->IsConnected());
  EXPECT_FALSE(other->LastError().empty());
  DbResultSet rs;
  EXPECT_FALSE(other->Query("SELECT 1", rs));
  EXPECT_TRUE(other->ConnectionLost());
}

// Each instance is named after its back end case, and gtest appends that name to the test name.
INSTANTIATE_TEST_SUITE_P(AllBackends, DbBackendTest, ::testing::ValuesIn(test::AllDbBackends()),
                         [](const ::testing::TestParamInfo<DbBackendCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace scr
