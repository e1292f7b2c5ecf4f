#pragma once
// PostgreSQL back end on libpq. Statements go out with PQsendQuery (or
// PQsendQueryParams for named parameters) and are waited for with poll(2), so the
// command time-out and Cancel() work without a server-side setting. Results come
// back in text form and are copied straight into the result set's buffer; rows
// read in batches come in single-row mode, so libpq never holds the whole result.
#include <chrono>
#include <string>

#include "platform/db/DbConnection.h"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;
typedef struct pg_cancel PGcancel;

namespace scr {

class PostgresConnection final : public DbConnection {
 public:
  PostgresConnection();
  ~PostgresConnection() override;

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
  bool FailFromConnection();
  bool FailFromResult(const PGresult* res);
  bool Send(std::string_view sql, const DbParams* params);
  // The command time-out counts from here, for the whole statement.
  void StartStatement();
  bool WaitForResult();
  bool Collect(DbResultSet* result, int64_t* rowsAffected, std::string* commandStatus);
  bool RunSimple(const char* sql, std::string* commandStatus = nullptr);

  PGconn* conn_ = nullptr;
  PGcancel* cancel_ = nullptr;
  bool timedOut_ = false;
  std::chrono::steady_clock::time_point deadline_{};
  std::chrono::steady_clock::time_point giveUp_{};  // after a cancel for the time-out
};

}  // namespace scr
