/*
 * Keeps the QBS_DOC document table and its QBS_COUNTER row on one database connection. It creates
 * both tables in the column types of the connection's database kind, hands out document ids from
 * the 'D' counter row and records file versions. An id comes from incrementing and then reading
 * the counter within one transaction. A document's next version is max(VERNO)+1. AddNextVersion
 * makes version additions take turns by locking the counter row, then inserts, places the file and
 * commits, and retries when the insert fails. On a database failure the public calls leave the
 * connection's error in lastError_, which they clear on entry.
 */
#include "service/DocIdCreator.h"

#include <cstdio>

#include "platform/db/DbConnection.h"
#include "serverconf/Instance.h"
#include "service/DocPathHandler.h"

namespace scr {

namespace {

// Column types and the existence test of each kind of database.
struct Dialect {
  const char* existsSql;  // gives a row when QBS_DOC exists; null: probe the table
  const char* varcharType;
  const char* idTypeType;  // the counter's IDTYPE, NVARCHAR(6)
  const char* numberType;  // NUMERIC(10,0)
  const char* dateTimeType;
  const char* nullable;  // written after a column that allows nulls
  // False only for Access: no DEFAULT clauses, and text longer than 255 becomes MEMO.
  bool defaults;         // DEFAULT clauses accepted
};

// Kinds not listed fall to the ODBC forms, with no existence query.
Dialect DialectOf(int kind) {
  switch (kind) {
    case kDbSqlServer:
      return {"select 1 from  sysobjects  where  id = object_id('QBS_DOC')  and   type = 'U'",
              "VARCHAR",
              "NVARCHAR(6)",
              "NUMERIC(10,0)",
              "DATETIME",
              " NULL",
              true};
    case kDbOracle:
      return {"select 1 from user_tables where table_name = 'QBS_DOC'",
              "VARCHAR2",
              "NVARCHAR2(6)",
              "NUMBER(10,0)",
              "DATE",
              " NULL",
              true};
    case kDbAccess:
      // Access gets no existence query, so TablesExist probes the table; nullable columns get no
      // suffix.
      return {nullptr, "VARCHAR", "VARCHAR(6)", "INTEGER", "DATETIME", "", false};
    case kDbDb2:
    case kDbDb2Alt:
      return {
          "select 1 from syscat.tables where tabname = 'QBS_DOC' and tabschema = current schema",
          "VARCHAR",
          "VARGRAPHIC(6)",
          "NUMERIC(10,0)",
          "TIMESTAMP",
          "",
          true};
    case kDbSqlite:
      return {"select 1 from sqlite_master where type = 'table' and lower(name) = 'qbs_doc'",
              "VARCHAR",
              "NVARCHAR(6)",
              "NUMERIC(10,0)",
              "DATETIME",
              " NULL",
              true};
    case kDbPostgres:
      return {"select 1 where to_regclass('qbs_doc') is not null",
              "VARCHAR",
              "VARCHAR(6)",
              "NUMERIC(10,0)",
              "TIMESTAMP",
              " NULL",
              true};
    default:  // an ODBC data source of any kind: the plain forms and a probe
      return {nullptr, "VARCHAR", "NVARCHAR(6)", "NUMERIC(10,0)", "DATETIME", " NULL", true};
  }
}

// Example: on SQL Server, length 500 with null gives "VARCHAR(500) NULL"; on Access the same gives
// "MEMO", while length 255 stays "VARCHAR(255)".
std::string Varchar(const Dialect& d, int length, bool null) {
  std::string text = std::string(d.varcharType) + "(" + std::to_string(length) + ")";
  if (length > 255 && !d.defaults) text = "MEMO";  // Access text stops at 255
  return null ? text + d.nullable : text + " NOT NULL";
}

std::string ZeroNotNull(const Dialect& d) {
  return d.defaults ? " DEFAULT 0 NOT NULL" : " NOT NULL";
}

// The key is (QBS_DOC_ID, VERNO): one id holds many versions, and inserting an existing version
// fails, which is the failure AddNextVersion retries on.
std::string CreateDocSql(const Dialect& d) {
  return "CREATE TABLE QBS_DOC (QBS_DOC_ID " + Varchar(d, 20, false) + ", FILENAME " +
         Varchar(d, 255, false) + ", FILEPATH " + Varchar(d, 255, false) + ", EXTNAME " +
         Varchar(d, 10, true) + ", VERNO " + d.numberType + ZeroNotNull(d) + ", NOTE " +
         Varchar(d, 500, true) + ", CONSTRAINT PK_QBS_DOC PRIMARY KEY (QBS_DOC_ID, VERNO))";
}

std::string CreateCounterSql(const Dialect& d) {
  return std::string("CREATE TABLE QBS_COUNTER (IDTYPE ") + d.idTypeType + " NOT NULL" +
         ", COUNTER " + d.numberType + ZeroNotNull(d) + ", ORG_ID " + Varchar(d, 12, false) +
         ", CLIENT_ID " + Varchar(d, 12, false) + ", COUNTER_DATE " + d.dateTimeType + d.nullable +
         ", COUNTER_TYPE CHAR(1) NOT NULL" + ", UPDATEFLOWID " + d.numberType + ZeroNotNull(d) +
         ", TABLENAME " + Varchar(d, 40, true) + ", NOTE " + Varchar(d, 200, true) +
         ", CONSTRAINT PK_QBS_COUNTER PRIMARY KEY (IDTYPE))";
}

// Seeds the 'D' row at 0, so the first NewDocId reads counter 1.
constexpr const char* kInsertCounterSql =
    "insert into QBS_COUNTER (IDTYPE, COUNTER, ORG_ID, CLIENT_ID, COUNTER_TYPE, UPDATEFLOWID, "
    "TABLENAME, NOTE) values ('D', 0, 'ORVA', 'ORVA', 'B', 0, 'QSB_DOC', :note)";
constexpr const char* kIncrementSql =
    "update QBS_COUNTER set counter = counter + 1 where idtype = 'D' ";
// Takes the counter row's lock without moving it: version additions of all
// connections pass one at a time.
constexpr const char* kLockCounterSql =
    "update QBS_COUNTER set counter = counter where idtype = 'D' ";
constexpr const char* kReadCounterSql =
    "select max(counter) counter from QBS_COUNTER where idtype = 'D' ";
// VERNO is NOT NULL, so max(verno) needs no replacement of nulls.
constexpr const char* kNextVersionSql =
    "select max(verno) + 1 verno from QBS_DOC where qbs_doc_id = :id";
constexpr const char* kLastVersionSql =
    "select max(verno) verno from QBS_DOC where qbs_doc_id = :id";
constexpr const char* kFilePathSql =
    "select filepath from QBS_DOC where qbs_doc_id = :id and verno = :verno";
constexpr const char* kExtNameSql =
    "select ExtName from QBS_DOC where qbs_doc_id = :id and verno = :verno";
constexpr const char* kInsertDocSql =
    "insert into QBS_DOC(qbs_doc_id,filename,filepath,extname,verno,note)"
    "values(:id,:filename,:filepath,:extname,:verno,:note)";
constexpr const char* kUpdateDocSql =
    "Update QBS_DOC set filepath = :filepath,filename = :filename,extname = :extname"
    " where qbs_doc_id = :id and verno = :verno";

DbParam IdParam(const std::string& id) {
  return DbParam::Text("id", id);
}
DbParam VersionParam(int64_t version) {
  return DbParam::Text("verno", std::to_string(version), 3);
}

}  // namespace

TDocIdCreator::TDocIdCreator(DbConnection& connection, int kind) : db_(connection), kind_(kind) {}

// Always returns false, so "call || Fail()" records the error and still yields false.
bool TDocIdCreator::Fail() {
  lastError_ = db_.LastError();
  return false;
}

// Only the last path component is searched, keeping the dot: "a/b.tar.gz" gives ".gz",
// "dir.v2/readme" gives "", "name." gives ".".
std::string TDocIdCreator::ExtensionOf(std::string_view fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  const std::string_view name =
      slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

// The day is written as eight digits, year then month then day, followed by "0" and the counter
// without padding: counter 17 gives "D", the eight digits and "017".
std::string TDocIdCreator::MakeDocId(std::chrono::year_month_day day, int64_t counter) {
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02u%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return "D" + std::string(date) + "0" + std::to_string(counter);
}

bool TDocIdCreator::TablesExist() {
  const Dialect d = DialectOf(kind_);
  DbResultSet rs;
  // The count succeeds only if the table exists; any failure of the query is read as absent.
  if (d.existsSql == nullptr) return db_.Query("select count(*) from QBS_DOC", rs);
  return db_.Query(d.existsSql, rs) && rs.RowCount() > 0;
}

bool TDocIdCreator::CreateTables() {
  lastError_.clear();
  // Existing tables are reported through kTablesExistMessage and nothing is created.
  if (TablesExist()) {
    lastError_ = kTablesExistMessage;
    return false;
  }
  const Dialect d = DialectOf(kind_);
  // Both tables and the counter seed go in one transaction; any failure rolls the whole step back.
  if (!db_.BeginTransaction()) return Fail();
  const bool ok = db_.Execute(CreateDocSql(d)) && db_.Execute(CreateCounterSql(d)) &&
                  db_.ExecuteParams(kInsertCounterSql, {DbParam::Text("note", "文档计数")});
  if (ok && db_.Commit()) return true;
  Fail();
  db_.Rollback();
  return false;
}

std::string TDocIdCreator::NewDocId() {
  return NewDocId(TDocPathHandler::Today());
}

std::string TDocIdCreator::NewDocId(std::chrono::year_month_day today) {
  lastError_.clear();
  // The row lock the update takes holds until the commit, so no other connection
  // can read or move the counter between the increment and the read.
  const bool own = !db_.InTransaction();
  if (own && !db_.BeginTransaction()) {
    Fail();
    return {};
  }
  DbResultSet rs;
  bool ok = db_.Execute(kIncrementSql) && db_.Query(kReadCounterSql, rs);
  if (ok && own) ok = db_.Commit();
  if (!ok) {
    Fail();
    if (own) db_.Rollback();
    return {};
  }
  // Without a 'D' row the update touches nothing and max() gives one null row, which ends here.
  if (rs.RowCount() == 0 || rs.ColumnCount() == 0 || rs.IsNull(0, 0)) {
    lastError_ = "the document counter row is missing";
    return {};
  }
  // The value read is the one after this call's increment.
  return MakeDocId(today, rs.AsInt64(0, 0));
}

int64_t TDocIdCreator::ReadVersion(const char* sql, const std::string& id) {
  lastError_.clear();
  DbResultSet rs;
  // Returns -1 on a failed query and 0 when no row comes back.
  if (!db_.QueryParams(sql, {IdParam(id)}, rs)) {
    Fail();
    return -1;
  }
  if (rs.RowCount() == 0 || rs.ColumnCount() == 0) return 0;
  return rs.AsInt64(0, 0, 0);
}

int64_t TDocIdCreator::NextVersion(const std::string& id) {
  return ReadVersion(kNextVersionSql, id);
}

int64_t TDocIdCreator::LastVersion(const std::string& id) {
  return ReadVersion(kLastVersionSql, id);
}

// An empty result means either a failure or no matching row; lastError_ tells them apart.
std::string TDocIdCreator::ReadText(const char* sql, const std::string& id, int64_t version) {
  lastError_.clear();
  DbResultSet rs;
  if (!db_.QueryParams(sql, {IdParam(id), VersionParam(version)}, rs)) {
    Fail();
    return {};
  }
  if (rs.RowCount() == 0 || rs.ColumnCount() == 0) return {};
  return std::string(rs.Value(0, 0));
}

std::string TDocIdCreator::GetFilePath(const std::string& id, int64_t version) {
  return ReadText(kFilePathSql, id, version);
}

std::string TDocIdCreator::GetExtName(const std::string& id, int64_t version) {
  return ReadText(kExtNameSql, id, version);
}

bool TDocIdCreator::Insert(const std::string& id, const std::string& path,
                           const std::string& fileName, int64_t version) {
  const DbParams params = {IdParam(id),
                           DbParam::Text("filename", fileName),
                           DbParam::Text("filepath", path),
                           DbParam::Text("extname", ExtensionOf(fileName)),
                           VersionParam(version),
                           DbParam::Text("note", path)};
  return db_.ExecuteParams(kInsertDocSql, params) || Fail();
}

bool TDocIdCreator::AddDocument(const std::string& id, const std::string& path,
                                const std::string& fileName) {
  int64_t version = NextVersion(id);
  // A failed version read is taken as version 0, and its error is cleared so only Insert's error
  // remains.
  if (version < 0) version = 0;
  lastError_.clear();
  return Insert(id, path, fileName, version);
}

int64_t TDocIdCreator::AddNextVersion(const std::string& id, const std::string& fileName,
                                      const std::function<std::string(int64_t)>& pathOf,
                                      const std::function<bool(const std::string&)>& place) {
  constexpr int kAttempts = 5;
  // Inside a transaction of the caller a failed insert cannot be undone alone.
  const bool own = !db_.InTransaction();
  // Inside a caller's transaction there is one attempt, since a rollback here would undo the
  // caller's work.
  for (int attempt = 0; attempt < (own ? kAttempts : 1); ++attempt) {
    lastError_.clear();
    if (own && !db_.BeginTransaction()) {
      Fail();
      return -1;
    }
    // Taking the counter row lock first makes every caller on this path wait until this commit, so
    // the max+1 read below is not shared by two of them.
    if (own && !db_.Execute(kLockCounterSql)) {
      Fail();
      db_.Rollback();
      return -1;
    }
    const int64_t version = NextVersion(id);
    // A failed version read or an empty path from pathOf rolls back and returns -1.
    const std::string path = version < 0 ? std::string() : pathOf(version);
    if (path.empty()) {
      if (own) db_.Rollback();
      return -1;
    }
    if (!Insert(id, path, fileName, version)) {
      if (own) db_.Rollback();
      // After the rollback, the next attempt rereads max(VERNO); after kAttempts failures the
      // result is -1.
      continue;  // taken by another connection meanwhile: choose again
    }
    // The row exists before the file is placed; a failed placement rolls the row back, so no row
    // is left naming a file that was never placed.
    if (!place(path)) {
      if (own) db_.Rollback();
      return -1;
    }
    // Outside its own transaction the version is returned uncommitted, for the caller to commit.
    if (!own || db_.Commit()) return version;
    Fail();
    db_.Rollback();
    return -1;
  }
  return -1;
}

bool TDocIdCreator::ReplaceVersion(const std::string& id, const std::string& path,
                                   const std::string& fileName) {
  int64_t next = NextVersion(id);
  if (next < 0) next = 0;
  lastError_.clear();
  // next is max+1, so next-1 is the newest version: with versions 0 to 3 next is 4 and row 3 is
  // updated; next of 0 or 1 inserts at next instead.
  if (next <= 1) return Insert(id, path, fileName, next);
  const DbParams params = {DbParam::Text("filepath", path), DbParam::Text("filename", fileName),
                           DbParam::Text("extname", ExtensionOf(fileName)), IdParam(id),
                           VersionParam(next - 1)};
  return db_.ExecuteParams(kUpdateDocSql, params) || Fail();
}

// All statements run in one transaction: the first failure rolls back everything before it and
// stops.
bool TDocIdCreator::ExecBatch(const std::vector<std::string>& statements) {
  lastError_.clear();
  if (!db_.BeginTransaction()) return Fail();
  for (const std::string& statement : statements) {
    if (!db_.Execute(statement)) {
      Fail();
      db_.Rollback();
      return false;
    }
  }
  if (db_.Commit()) return true;
  Fail();
  db_.Rollback();
  return false;
}

}  // namespace scr
