// Results of real SQLite and PostgreSQL queries written to a dataset file and read
// back: every cell must come out as the database layer handed it out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DbConnection.h"
#include "protocol/DatasetReader.h"
#include "protocol/DatasetWriter.h"

namespace scr {
namespace {

// Returns fallback when the variable is unset or empty, so an empty SCR_PG_* setting acts like a
// missing one.
std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// One database under test: its create statement and insert batch, both with %T placeholders that
// Fill replaces.
struct Backend {
  const char* name;
  DbBackend backend;
  const char* createTable;  // %T = table name
  const char* insertRows;
};

const char* kSqliteCreate =
    "create table %T (id integer, small smallint, big bigint, flag boolean, ratio double, "
    "price numeric(12,4), name varchar(20), memo text, born date, at_time time, "
    "stamp datetime, data blob)";
// Three rows: typical values including 9007199254740993 (2^53 + 1, not exact as a double), a row
// of nulls, and edge values such as empty strings, an empty blob, -1e300 and 1899-12-30. The
// statements are separated by "; " because the test splits on that.
const char* kSqliteInsert =
    "insert into %T values (1, -3, 9007199254740993, 1, 0.1, 12.5, 'a''b<c>', 'memo\nline', "
    "'2024-01-05', '10:20:30', '2024-01-05 10:20:30', x'00FF10'); "
    "insert into %T values (2, null, null, null, null, null, null, null, null, null, null, null); "
    "insert into %T values (3, 0, -1, 0, -1e300, -0.0001, '', '', '1899-12-30', '00:00:00', "
    "'1970-01-01 00:00:00', x'')";
const char* kPgCreate =
    "create table %T (id integer, small smallint, big bigint, flag boolean, ratio double "
    "precision, price numeric(12,4), name varchar(20), memo text, born date, at_time time, "
    "stamp timestamp, data bytea, tag uuid, money_col money)";
// PostgreSQL takes the three rows in one multi-row insert without "; ", so the split loop runs
// once. It adds uuid and money columns and fractional seconds.
const char* kPgInsert =
    "insert into %T values (1, -3, 9007199254740993, true, 0.1, 12.5, 'a''b<c>', "
    "E'memo\\nline', '2024-01-05', '10:20:30.25', '2024-01-05 10:20:30.5', '\\x00ff10', "
    "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', 12.34), "
    "(2, null, null, null, null, null, null, null, null, null, null, null, null, null), "
    "(3, 0, -1, false, -1e300, -0.0001, '', '', '1899-12-30', '00:00:00', "
    "'1970-01-01 00:00:00', '\\x', null, 0)";

// Replaces every %T. The search restarts from the start each time, which ends because a table name
// holds no "%T".
std::string Fill(std::string text, const std::string& table) {
  for (size_t at; (at = text.find("%T")) != std::string::npos;) text.replace(at, 2, table);
  return text;
}

class DatasetDatabaseTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so afterwards pattern holds the created folder's
    // path.
    char pattern[] = "/tmp/scr-dsdb-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    DbConnectionInfo info;
    info.backend = GetParam().backend;
    if (info.backend == DbBackend::kSqlite) {
      info.path = (folder_ / "db.sqlite").string();
      info.createIfMissing = true;
    } else {
      info.host = Env("SCR_PG_HOST", "127.0.0.1");
      info.port = std::atoi(Env("SCR_PG_PORT", "5432").c_str());
      info.user = Env("SCR_PG_USER", "scrivane");
      info.password = Env("SCR_PG_PASSWORD", "scrivane");
      info.database = Env("SCR_PG_DB", "scrivane_test");
      info.connectTimeoutSeconds = 5;
    }
    // SQLite gets a new file in the temporary folder. PostgreSQL settings come from the
    // environment with local defaults.
    db_ = DbConnection::Open(info);
    if (!db_->IsConnected()) {
      // An unreachable PostgreSQL skips the test unless SCR_PG_REQUIRED is "1". GTEST_SKIP returns
      // from SetUp, so FAIL is reached only when the test must not be skipped.
      if (info.backend == DbBackend::kPostgres && Env("SCR_PG_REQUIRED", "0") != "1") {
        GTEST_SKIP() << "PostgreSQL not reachable: " << db_->LastError();
      }
      FAIL() << db_->LastError();
    }
    // The process id in the table name keeps concurrent runs on one PostgreSQL database apart. A
    // leftover table of that name is dropped first.
    table_ = "scr_arch_ds_" + std::to_string(::getpid());
    db_->Execute("drop table if exists " + table_);
  }
  // The table is dropped only on a live connection. The folder removal uses the error_code
  // overload, so failures are ignored.
  void TearDown() override {
    if (db_ && db_->IsConnected()) db_->Execute("drop table if exists " + table_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  std::filesystem::path folder_;
  std::unique_ptr<DbConnection> db_;
  std::string table_;
};

// Copies each cell's null flag and text so they can be compared after Read has finished.
struct Collect : DatasetVisitor {
  std::vector<std::vector<std::pair<bool, std::string>>> rows;
  bool Row(int, const DatasetRow& row) override {
    auto& r = rows.emplace_back();
    for (size_t c = 0; c < row.ColumnCount(); ++c) {
      r.emplace_back(row.IsNull(c), std::string(row.Value(c)));
    }
    return true;
  }
};

TEST_P(DatasetDatabaseTest, QueryResultRoundTripsCellForCell) {
  ASSERT_TRUE(db_->Execute(Fill(GetParam().createTable, table_))) << db_->LastError();
  // The split advances two characters past each "; ", so the last statement must not end with that
  // separator.
  for (const std::string& statement : {Fill(GetParam().insertRows, table_)}) {
    size_t start = 0;
    // SQLite runs one statement per call.
    while (start < statement.size()) {
      size_t end = statement.find("; ", start);
      if (end == std::string::npos) end = statement.size();
      ASSERT_TRUE(db_->Execute(statement.substr(start, end - start))) << db_->LastError();
      start = end + 2;
    }
  }
  // The second pass matches no rows (the ids are 1 to 3), so an empty result must still write and
  // read back its columns.
  for (const char* where : {"", " where id < 0"}) {
    DbResultSet rs;
    ASSERT_TRUE(db_->Query("select * from " + table_ + where + " order by id", rs))
        << db_->LastError();
    const auto file = folder_ / "result.dat";
    std::string error;
    // Each pass rewrites the file at the same path.
    ASSERT_TRUE(DatasetWriter::WriteResultSet(file, rs, table_, &error)) << error;

    DatasetReader reader;
    ASSERT_TRUE(reader.OpenFile(file)) << reader.Error();
    const auto& columns = reader.Tables()[0].columns;
    ASSERT_EQ(columns.size(), rs.ColumnCount());
    for (size_t c = 0; c < columns.size(); ++c) {
      EXPECT_EQ(columns[c].name, rs.Column(c).name);
      // Name, type and size must survive the file exactly as the result set reports them.
      EXPECT_EQ(columns[c].type, rs.Column(c).type) << columns[c].name;
      EXPECT_EQ(columns[c].size, rs.Column(c).size) << columns[c].name;
    }
    Collect collect;
    ASSERT_TRUE(reader.Read(collect)) << reader.Error();
    ASSERT_EQ(collect.rows.size(), rs.RowCount());
    for (size_t r = 0; r < rs.RowCount(); ++r) {
      for (size_t c = 0; c < rs.ColumnCount(); ++c) {
        SCOPED_TRACE(rs.Column(c).name + " row " + std::to_string(r));
        // The null flag is compared as well as the text, because row 2 holds nulls where row 3
        // holds empty strings and both have empty text.
        EXPECT_EQ(collect.rows[r][c].first, rs.IsNull(r, c));
        EXPECT_EQ(collect.rows[r][c].second, rs.Value(r, c));
      }
    }
  }
}

// Each backend runs as its own named test instance.
INSTANTIATE_TEST_SUITE_P(
    Backends, DatasetDatabaseTest,
    ::testing::Values(Backend{"Sqlite", DbBackend::kSqlite, kSqliteCreate, kSqliteInsert},
                      Backend{"Postgres", DbBackend::kPostgres, kPgCreate, kPgInsert}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scr
