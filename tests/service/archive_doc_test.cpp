// The document tables on real databases: creation, ids, versions, quoting, batches
// and two connections drawing ids at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/DbConnection.h"
#include "serverconf/Instance.h"
#include "service/DocIdCreator.h"

namespace scr {
namespace {

using std::chrono::year_month_day;

// Returns fallback when the variable is unset and also when it is set to an empty string, so an
// exported but blank variable does not override the default.
std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// One row of the parameter list: name becomes the test-name suffix, backend picks how Info builds
// the connection, and kind is handed to every TDocIdCreator the tests build.
struct ArchiveBackend {
  const char* name;
  DbBackend backend;
  int kind;
};

class ArchiveDocTest : public ::testing::TestWithParam<ArchiveBackend> {
 protected:
  // mkdtemp rewrites the XXXXXX in pattern in place, so folder_ gets the created name. The schema
  // name carries the process id so parallel runs against one PostgreSQL database do not drop each
  // other's tables.
  void SetUp() override {
    char pattern[] = "/tmp/scr-archdoc-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    schema_ = "scr_arch_doc_" + std::to_string(::getpid());
    if (GetParam().backend == DbBackend::kPostgres) {
      // The document tables have fixed names: each run keeps them in its own schema.
      auto admin = DbConnection::Open(Info(false));
      // The admin connection uses Info(false), without the search_path option, since the schema it
      // would point at does not exist yet. An unreachable server skips the test unless
      // SCR_PG_REQUIRED is "1", in which case it fails; both GTEST_SKIP and FAIL return from
      // SetUp.
      if (!admin->IsConnected()) {
        if (Env("SCR_PG_REQUIRED", "0") != "1") {
          GTEST_SKIP() << "PostgreSQL not reachable: " << admin->LastError();
        }
        FAIL() << admin->LastError();
      }
      // Dropping first clears a schema left by an earlier run that had the same process id.
      ASSERT_TRUE(admin->Execute("drop schema if exists " + schema_ + " cascade"));
      ASSERT_TRUE(admin->Execute("create schema " + schema_));
    }
    // For SQLite and ODBC this opens archive.sqlite in folder_; for PostgreSQL the connection
    // works inside the fresh schema.
    db_ = Connect();
    ASSERT_TRUE(db_->IsConnected()) << db_->LastError();
  }
  void TearDown() override {
    // The test connection is closed before the schema is dropped and the folder removed. A skipped
    // run never created a schema, so nothing is dropped then; the result of the drop is not
    // checked.
    db_.reset();
    if (GetParam().backend == DbBackend::kPostgres && !IsSkipped()) {
      auto admin = DbConnection::Open(Info(false));
      admin->Execute("drop schema if exists " + schema_ + " cascade");
    }
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // inSchema only matters for PostgreSQL, where it adds search_path so unqualified names such as
  // QBS_COUNTER resolve inside schema_. SQLite and ODBC both use archive.sqlite in folder_, the
  // ODBC one through the SQLite3 driver.
  DbConnectionInfo Info(bool inSchema) const {
    DbConnectionInfo info;
    info.backend = GetParam().backend;
    const std::string sqliteFile = (folder_ / "archive.sqlite").string();
    if (info.backend == DbBackend::kSqlite) {
      info.path = sqliteFile;
      info.createIfMissing = true;
    } else if (info.backend == DbBackend::kOdbc) {
      info.connectionString = "DRIVER={SQLite3};Database=" + sqliteFile;
    } else {
      info.host = Env("SCR_PG_HOST", "127.0.0.1");
      // atoi yields 0 for a non-numeric SCR_PG_PORT.
      info.port = std::atoi(Env("SCR_PG_PORT", "5432").c_str());
      info.user = Env("SCR_PG_USER", "scrivane");
      info.password = Env("SCR_PG_PASSWORD", "scrivane");
      info.database = Env("SCR_PG_DB", "scrivane_test");
      info.connectTimeoutSeconds = 5;
      if (inSchema) info.conninfo = "options='-c search_path=" + schema_ + "'";
    }
    return info;
  }
  std::unique_ptr<DbConnection> Connect() const { return DbConnection::Open(Info(true)); }

  // Creates the tables, then runs step perClient times in each of two threads, each
  // on a connection of its own, as two services would; the first error of each.
  std::vector<std::string> InTwoConnections(
      int perClient, const std::function<std::string(TDocIdCreator&, int)>& step) {
    {
      // The creator lives in its own block so it is gone before the threads start; each thread
      // then builds its own creator on its own connection.
      TDocIdCreator creator(*db_, GetParam().kind);
      EXPECT_TRUE(creator.CreateTables());
    }
    // Each thread writes only errors[t], so the two slots need no lock between threads.
    std::vector<std::string> errors(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
      // t is captured by value because the loop variable changes before the thread reads it;
      // everything else, including errors and step, is shared by reference.
      threads.emplace_back([&, t] {
        auto db = Connect();
        TDocIdCreator creator(*db, GetParam().kind);
        // The loop stops at the first non-empty result, leaving that thread's remaining steps
        // unrun.
        for (int i = 0; i < perClient && errors[t].empty(); ++i) errors[t] = step(creator, t);
      });
    }
    for (auto& thread : threads) thread.join();
    return errors;
  }

  std::filesystem::path folder_;
  std::string schema_;
  std::unique_ptr<DbConnection> db_;
};

// With this day, every id drawn starts with D20240105.
constexpr year_month_day kDay{std::chrono::year(2024), std::chrono::January, std::chrono::day(5)};

TEST_P(ArchiveDocTest, CreatesTheTablesOnceWithTheCounterRow) {
  TDocIdCreator creator(*db_, GetParam().kind);
  // CreateTables succeeds once; a second call returns false with kTablesExistMessage as LastError.
  EXPECT_FALSE(creator.TablesExist());
  ASSERT_TRUE(creator.CreateTables()) << creator.LastError();
  EXPECT_TRUE(creator.TablesExist());
  EXPECT_FALSE(creator.CreateTables());
  EXPECT_EQ(creator.LastError(), TDocIdCreator::kTablesExistMessage);

  DbResultSet rs;
  ASSERT_TRUE(
      db_->Query("select IDTYPE, COUNTER, ORG_ID, CLIENT_ID, COUNTER_TYPE, UPDATEFLOWID, "
                 "TABLENAME, NOTE from QBS_COUNTER",
                 rs));
  // CreateTables seeds exactly one counter row; its columns are compared as text in select order,
  // with the counter starting at 0.
  ASSERT_EQ(rs.RowCount(), 1u);
  const std::vector<std::string> expected = {"D", "0", "ORVA",    "ORVA",
                                             "B", "0", "QSB_DOC", "文档计数"};
  for (size_t c = 0; c < expected.size(); ++c) EXPECT_EQ(rs.Value(0, c), expected[c]) << c;
  // The primary key holds: a second version 0 of one id is refused.
  ASSERT_TRUE(creator.AddDocument("D1", "/a/D1.0", "a.txt"));
  // AddDocument wrote version 0 of D1, so the raw version 1 insert is new and accepted, and the
  // identical insert after it is refused by the key over id and version.
  EXPECT_TRUE(
      db_->Execute("insert into qbs_doc(qbs_doc_id,filename,filepath,verno) values "
                   "('D1','x','y',1)"));
  EXPECT_FALSE(
      db_->Execute("insert into qbs_doc(qbs_doc_id,filename,filepath,verno) values "
                   "('D1','x','y',1)"));
}

TEST_P(ArchiveDocTest, IdsAndVersionsFollowEachOther) {
  TDocIdCreator creator(*db_, GetParam().kind);
  ASSERT_TRUE(creator.CreateTables()) << creator.LastError();
  // Each call raises the shared counter by one. The expected ids read as D, the date digits, a 0
  // and the counter: 1 gives 01, 2 gives 02, and MakeDocId with 17 gives 017.
  EXPECT_EQ(creator.NewDocId(kDay), "D2024010501");
  EXPECT_EQ(creator.NewDocId(kDay), "D2024010502");
  EXPECT_EQ(TDocIdCreator::MakeDocId(kDay, 17), "D20240105017");

  const std::string id = "D2024010501";
  // With no rows, NextVersion and LastVersion both give 0 and GetFilePath gives an empty string,
  // so LastVersion alone cannot tell a document with no rows from one with only version 0.
  EXPECT_EQ(creator.NextVersion(id), 0);
  EXPECT_EQ(creator.LastVersion(id), 0);
  EXPECT_EQ(creator.GetFilePath(id, 0), "");
  ASSERT_TRUE(creator.AddDocument(id, "/arch/45292/" + id + ".0", "report.pdf"));
  EXPECT_EQ(creator.NextVersion(id), 1);
  // Version numbers come from the existing rows: this second AddDocument becomes version 1.
  ASSERT_TRUE(creator.AddDocument(id, "/arch/45292/" + id + ".1", "report v2.PDF"));
  EXPECT_EQ(creator.NextVersion(id), 2);
  EXPECT_EQ(creator.LastVersion(id), 1);
  EXPECT_EQ(creator.GetFilePath(id, 1), "/arch/45292/" + id + ".1");
  // The extension is cut from the stored file name at its last dot and keeps its case: report
  // v2.PDF gives .PDF.
  EXPECT_EQ(creator.GetExtName(id, 1), ".PDF");
  EXPECT_EQ(creator.GetExtName(id, 0), ".pdf");

  // Versions 0 and 1: the last one is pointed at the new file.
  ASSERT_TRUE(creator.ReplaceVersion(id, "/arch/" + id + ".1", "new.doc"));
  // With versions 0 and 1 present, ReplaceVersion overwrites version 1 rather than adding a
  // version 2.
  EXPECT_EQ(creator.LastVersion(id), 1);
  EXPECT_EQ(creator.GetFilePath(id, 1), "/arch/" + id + ".1");
  EXPECT_EQ(creator.GetExtName(id, 1), ".doc");
  // Version 0 only: a version 1 is added.
  ASSERT_TRUE(creator.AddDocument("D9", "/arch/D9.0", "one"));
  // D9 has only version 0, so ReplaceVersion adds version 1 instead of overwriting 0; "one" has no
  // dot, so its extension is empty.
  ASSERT_TRUE(creator.ReplaceVersion("D9", "/arch/D9.0", "one"));
  EXPECT_EQ(creator.LastVersion("D9"), 1);
  EXPECT_EQ(creator.GetExtName("D9", 1), "");
}

// Quotes and statement text in names are values, never SQL.
TEST_P(ArchiveDocTest, NamesWithQuotesAreStoredAsTheyAre) {
  TDocIdCreator creator(*db_, GetParam().kind);
  ASSERT_TRUE(creator.CreateTables());
  // A quote in the id, and a name holding quotes, a semicolon and a comment marker, must survive
  // the round trip byte for byte.
  const std::string id = "D'1";
  const std::string name = "it's'; drop table qbs_doc; --.t'x";
  const std::string path = "/arch/o'brien/" + name;
  ASSERT_TRUE(creator.AddDocument(id, path, name)) << creator.LastError();
  EXPECT_EQ(creator.LastVersion(id), 0);
  EXPECT_EQ(creator.GetFilePath(id, 0), path);
  // The extension starts at the last dot, which sits inside the statement text, giving .t'x.
  EXPECT_EQ(creator.GetExtName(id, 0), ".t'x");
  // The first replace adds version 1 because only 0 exists, the second overwrites it, so version 1
  // ends with the path ending in 3.
  ASSERT_TRUE(creator.ReplaceVersion(id, path + "2", name));
  ASSERT_TRUE(creator.ReplaceVersion(id, path + "3", name));
  EXPECT_EQ(creator.GetFilePath(id, 1), path + "3");
  DbResultSet rs;
  // Read straight from the table: filename holds the name and note holds the path, both unaltered
  // by quoting.
  ASSERT_TRUE(db_->Query("select filename, note from qbs_doc where verno = 0", rs));
  ASSERT_EQ(rs.RowCount(), 1u);
  EXPECT_EQ(rs.Value(0, 0), name);
  EXPECT_EQ(rs.Value(0, 1), path);
}

TEST_P(ArchiveDocTest, BatchesCommitWholeOrNotAtAll) {
  TDocIdCreator creator(*db_, GetParam().kind);
  // ExecBatch runs its statements as one transaction; this batch creates the table and its first
  // row.
  ASSERT_TRUE(creator.ExecBatch(
      {"create table scr_arch_batch (a integer)", "insert into scr_arch_batch values (1)"}))
      << creator.LastError();
  // The second statement fails, so the insert of 2 already run is rolled back and the insert of 4
  // never lands; LastError carries the failure, and InTransaction false shows the transaction was
  // closed.
  EXPECT_FALSE(creator.ExecBatch({"insert into scr_arch_batch values (2)",
                                  "insert into no_such_table values (3)",
                                  "insert into scr_arch_batch values (4)"}));
  EXPECT_FALSE(creator.LastError().empty());
  EXPECT_FALSE(db_->InTransaction());
  DbResultSet rs;
  ASSERT_TRUE(db_->Query("select a from scr_arch_batch", rs));
  ASSERT_EQ(rs.RowCount(), 1u);
  EXPECT_EQ(rs.Value(0, 0), "1");
}

TEST_P(ArchiveDocTest, NoCounterRowGivesNoId) {
  TDocIdCreator creator(*db_, GetParam().kind);
  // Without tables NewDocId yields an empty string rather than an id; deleting the seeded counter
  // row gives the same, and neither case leaves a transaction open.
  EXPECT_EQ(creator.NewDocId(kDay), "");  // no tables at all
  ASSERT_TRUE(creator.CreateTables());
  ASSERT_TRUE(db_->Execute("delete from QBS_COUNTER"));
  EXPECT_EQ(creator.NewDocId(kDay), "");
  EXPECT_FALSE(db_->InTransaction());
}

// Two connections drawing ids at the same time never get the same one.
TEST_P(ArchiveDocTest, TwoConnectionsDrawDifferentIds) {
  // 40 draws per connection, 80 in all.
  constexpr int kPerClient = 40;
  std::vector<std::string> ids[2];
  const auto errors = InTwoConnections(kPerClient, [&](TDocIdCreator& creator, int t) {
    std::string id = creator.NewDocId(kDay);
    if (id.empty()) return creator.LastError();
    ids[t].push_back(std::move(id));
    return std::string();
  });
  // Two empty strings: neither thread met an error.
  EXPECT_EQ(errors, std::vector<std::string>(2));
  std::set<std::string> all(ids[0].begin(), ids[0].end());
  all.insert(ids[1].begin(), ids[1].end());
  // 80 distinct ids across both threads means no id was handed out twice.
  EXPECT_EQ(all.size(), 2u * kPerClient);
  DbResultSet rs;
  ASSERT_TRUE(db_->Query("select counter from qbs_counter", rs));
  // The counter ending at 80 means every draw raised it exactly once.
  EXPECT_EQ(rs.AsInt64(0, 0), 2 * kPerClient);
}

// Two services adding versions of one document at once (scale-out on one
// database): every version is recorded once, and each file is placed under the
// version its row names, never under one that the other connection took.
TEST_P(ArchiveDocTest, TwoConnectionsAddVersionsOfOneDocument) {
  constexpr int kPerClient = 30;
  std::vector<std::string> placed[2];
  // AddNextVersion takes the id, the file name, a function from version to target path and a place
  // function; it returns the version recorded, or a negative value on failure.
  const auto errors = InTwoConnections(kPerClient, [&](TDocIdCreator& creator, int t) {
    const int64_t version = creator.AddNextVersion(
        "D1", "f.txt", [](int64_t v) { return "/arch/D1." + std::to_string(v); },
        [&](const std::string& path) {
          placed[t].push_back(path);
          return true;
        });
    if (version < 0) return creator.LastError();
    // The last path placed must be the one built for the version returned; anything else means the
    // file went under a version number its row does not hold.
    if (placed[t].empty() || placed[t].back() != "/arch/D1." + std::to_string(version))
      return "placed elsewhere than version " + std::to_string(version);
    return std::string();
  });
  EXPECT_EQ(errors, std::vector<std::string>(2));
  // A place call whose insert lost is never made, so every path is placed once.
  std::set<std::string> all(placed[0].begin(), placed[0].end());
  all.insert(placed[1].begin(), placed[1].end());
  // Equal set and vector sizes mean no path was placed twice across the threads, and 60 of them
  // means every step placed one.
  EXPECT_EQ(all.size(), placed[0].size() + placed[1].size());
  EXPECT_EQ(all.size(), 2u * kPerClient);
  DbResultSet rs;
  ASSERT_TRUE(db_->Query("select count(*), max(verno) from qbs_doc where qbs_doc_id = 'D1'", rs));
  // 60 rows with highest version 59 means versions 0 through 59 were each taken once, with no gap.
  EXPECT_EQ(rs.AsInt64(0, 0), 2 * kPerClient);
  EXPECT_EQ(rs.AsInt64(0, 1), 2 * kPerClient - 1);
}

// A version whose file cannot be placed is not recorded.
TEST_P(ArchiveDocTest, AVersionWhoseFileIsNotPlacedIsNotRecorded) {
  TDocIdCreator creator(*db_, GetParam().kind);
  ASSERT_TRUE(creator.CreateTables());
  auto path = [](int64_t v) { return "/arch/D1." + std::to_string(v); };
  // The first version of D1 is 0; a place function returning false gives -1, and so does a path
  // function returning an empty path.
  EXPECT_EQ(creator.AddNextVersion("D1", "a", path, [](const std::string&) { return true; }), 0);
  EXPECT_EQ(creator.AddNextVersion("D1", "a", path, [](const std::string&) { return false; }), -1);
  EXPECT_EQ(creator.AddNextVersion(
                "D1", "a", [](int64_t) { return std::string(); },
                [](const std::string&) { return true; }),
            -1);
  // Neither failed call left a row or an open transaction, and the next success takes version 1,
  // so failures consume no version number.
  EXPECT_EQ(creator.LastVersion("D1"), 0);
  EXPECT_FALSE(db_->InTransaction());
  EXPECT_EQ(creator.AddNextVersion("D1", "a", path, [](const std::string&) { return true; }), 1);
}

// The last lambda names each instantiation by its name field, so each test runs three times with
// Sqlite, Postgres or OdbcSqlite appended; OdbcSqlite reaches the same kind of SQLite file through
// ODBC.
INSTANTIATE_TEST_SUITE_P(Backends, ArchiveDocTest,
                         ::testing::Values(ArchiveBackend{"Sqlite", DbBackend::kSqlite, kDbSqlite},
                                           ArchiveBackend{"Postgres", DbBackend::kPostgres,
                                                          kDbPostgres},
                                           ArchiveBackend{"OdbcSqlite", DbBackend::kOdbc, kDbOdbc}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scr
