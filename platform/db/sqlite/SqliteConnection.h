/*
 * Declares a DbConnection back end over libsqlite3 that fills in the base class's protected Do*
 * hooks: connect, disconnect, run SQL with optional parameters and a result set, transactions and
 * cancel. The private helpers bind parameters, run statements, read rows and turn SQLite result
 * codes into failures. The deadline fields and the static OnProgress hold per-connection timeout
 * state.
 */
#pragma once
// SQLite back end on libsqlite3: one database file per connection.
#include <chrono>
#include <string>

#include "platform/db/DbConnection.h"

struct sqlite3;
struct sqlite3_stmt;

namespace scr {

class SqliteConnection final : public DbConnection {
 public:
  SqliteConnection();
  ~SqliteConnection() override;

 protected:
  bool DoConnect(const DbConnectionInfo& info) override;
  void DoDisconnect() override;
  bool DoIsConnected() override;
  bool DoRun(std::string_view sql, const DbParams* params, DbResultSet* result,
             int64_t* rowsAffected) override;
  bool DoBegin() override;
  bool DoCommit() override;
  bool DoRollback() override;
  void DoCancel() override;

 private:
  bool FailFromDb(int code);
  bool RunPlain(std::string_view sql);
  bool Bind(sqlite3_stmt* stmt, int index, const DbParam& param);
  bool RunStatements(std::string_view sql, const DbParams* params, DbResultSet* result,
                     int64_t* rowsAffected);
  bool ReadRows(sqlite3_stmt* stmt, int firstRc, DbResultSet& result);
  static int OnProgress(void* self);

  sqlite3* db_ = nullptr;
  std::chrono::steady_clock::time_point deadline_{};
  bool deadlineSet_ = false;
  bool timedOut_ = false;
};

}  // namespace scr
