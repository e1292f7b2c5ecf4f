/*
 * Base of every database back end: Create picks the subclass for a backend, and each public
 * operation checks the shared state (connected_, inTransaction_) before calling the matching Do*
 * hook inside Guarded, which resets the last error and turns any exception into a recorded
 * failure. Fail is the one place where an error and a lost connection are recorded, so the checks
 * here and the hooks report the same way. QueryBatches installs onBatch_ for one statement so that
 * back ends can hand rows out through RowAdded and DeliverBatch. Cancel may come from another
 * thread and reaches a statement only between the RunningGuard constructor and destructor, which
 * share cancelMutex_ with it.
 */
#include "platform/db/DbConnection.h"

#include <exception>
#include <new>

#include "platform/db/odbc/OdbcConnection.h"
#include "platform/db/postgres/PostgresConnection.h"
#include "platform/db/sqlite/SqliteConnection.h"

namespace scr {

DbConnection::~DbConnection() = default;

// Any value without a case, kNone included, falls through to null.
std::unique_ptr<DbConnection> DbConnection::Create(DbBackend backend) {
  switch (backend) {
    case DbBackend::kSqlite:
      return std::make_unique<SqliteConnection>();
    case DbBackend::kPostgres:
      return std::make_unique<PostgresConnection>();
    case DbBackend::kOdbc:
      return std::make_unique<OdbcConnection>();
    case DbBackend::kNone:
      break;
  }
  return nullptr;
}

std::unique_ptr<DbConnection> DbConnection::Open(const DbConnectionInfo& info) {
  std::unique_ptr<DbConnection> connection = Create(info.backend);
  if (connection) connection->Connect(info);
  return connection;
}

// Always returns false so callers can write return Fail(...); a lost connection also ends
// connected_ and any open transaction.
bool DbConnection::Fail(std::string message, std::string sqlState, bool connectionLost) {
  lastError_ = std::move(message);
  lastSqlState_ = std::move(sqlState);
  if (connectionLost) {
    connectionLost_ = true;
    connected_ = false;
    inTransaction_ = false;
  }
  return false;
}

// Clears the previous error first so LastError describes only this operation; bad_alloc is caught
// before std::exception because it derives from it.
template <typename Fn>
bool DbConnection::Guarded(const char* what, Fn&& fn) {
  lastError_.clear();
  lastSqlState_.clear();
  connectionLost_ = false;
  try {
    return fn();
  } catch (const std::bad_alloc&) {
    return Fail(std::string(what) + ": out of memory");
  } catch (const std::exception& e) {
    return Fail(std::string(what) + ": " + e.what());
  } catch (...) {
    return Fail(std::string(what) + ": unknown failure");
  }
}

bool DbConnection::Connect(const DbConnectionInfo& info) {
  return Guarded("connect", [&] {
    // Closing comes first, so a Connect that fails, even on the back-end check below, leaves the
    // object disconnected.
    Disconnect();
    info_ = info;
    if (info.backend != backend_) {
      return Fail(std::string("the connection description is for ") + DbBackendName(info.backend) +
                  ", not " + DbBackendName(backend_));
    }
    if (!DoConnect(info)) {
      // Gives a message when the hook returned false without calling Fail.
      if (lastError_.empty()) Fail("connect failed");
      return false;
    }
    connected_ = true;
    return true;
  });
}

bool DbConnection::Reconnect() {
  // A copy, because Connect overwrites info_ from its argument.
  const DbConnectionInfo info = info_;
  return Connect(info);
}

// Not Guarded, so LastError from the previous operation survives a Disconnect.
void DbConnection::Disconnect() {
  try {
    DoDisconnect();  // also frees the handles of a connection found lost
  } catch (...) {
    // Closing never fails the caller; the handles are gone either way.
  }
  connected_ = false;
  inTransaction_ = false;
}

bool DbConnection::IsConnected() {
  if (!connected_) return false;
  bool alive = false;
  try {
    alive = DoIsConnected();
  } catch (...) {
    alive = false;
  }
  // A dead connection is marked lost here without Fail, so LastError is left as it was.
  if (!alive) {
    connected_ = false;
    connectionLost_ = true;
    inTransaction_ = false;
  }
  return alive;
}

bool DbConnection::Execute(std::string_view sql, int64_t* rowsAffected) {
  // Zeroed before the check so that a failure reports 0 rows.
  if (rowsAffected) *rowsAffected = 0;
  return Guarded("execute", [&] {
    // 08003 is the SQL state for a connection that does not exist; it is flagged lost so the
    // caller knows Reconnect is needed.
    if (!connected_) return Fail("not connected", "08003", true);
    return DoRun(sql, nullptr, nullptr, rowsAffected);
  });
}

bool DbConnection::ExecuteParams(std::string_view sql, const DbParams& params,
                                 int64_t* rowsAffected) {
  if (rowsAffected) *rowsAffected = 0;
  return Guarded("execute", [&] {
    if (!connected_) return Fail("not connected", "08003", true);
    return DoRun(sql, &params, nullptr, rowsAffected);
  });
}

bool DbConnection::Query(std::string_view sql, DbResultSet& result) {
  result.Clear();
  const bool ok = Guarded("query", [&] {
    if (!connected_) return Fail("not connected", "08003", true);
    return DoRun(sql, nullptr, &result, nullptr);
  });
  // No partial rows survive a failure.
  if (!ok) result.Clear();
  return ok;
}

bool DbConnection::QueryParams(std::string_view sql, const DbParams& params, DbResultSet& result) {
  result.Clear();
  const bool ok = Guarded("query", [&] {
    if (!connected_) return Fail("not connected", "08003", true);
    return DoRun(sql, &params, &result, nullptr);
  });
  if (!ok) result.Clear();
  return ok;
}

bool DbConnection::QueryBatches(std::string_view sql, DbResultSet& batch, size_t batchRows,
                                const BatchReader& onBatch) {
  batch.Clear();
  onBatch_ = &onBatch;
  // A value of 0 would make BatchFull true for an empty batch, so it is raised to 1.
  batchRows_ = batchRows > 0 ? batchRows : 1;
  stopReason_.clear();
  const bool ok = Guarded("query", [&] {
    if (!connected_) return Fail("not connected", "08003", true);
    if (!DoRun(sql, nullptr, &batch, nullptr)) return false;
    // When a back end delivers full batches through RowAdded, what is left after DoRun is the
    // last, shorter batch: with batchRows 100 and 250 rows, two batches go out during DoRun and
    // these 50 go out here. A reader returning false on this batch fails the query too.
    return batch.Empty() || DeliverBatch(batch) || FailStopped();
  });
  // Reached on every path, since Guarded catches everything, so Batching() is false again for
  // later operations.
  onBatch_ = nullptr;
  if (!ok) batch.Clear();
  return ok;
}

bool DbConnection::DeliverBatch(DbResultSet& result) {
  bool more = false;
  try {
    // A throwing reader counts as returning false; its message becomes the stop reason.
    more = (*onBatch_)(result);
  } catch (const std::exception& e) {
    stopReason_ = e.what();
  } catch (...) {
    stopReason_ = "unknown failure";
  }
  // Rows are dropped whatever the reader said; the columns stay for the next batch.
  result.ClearRows();
  return more;
}

bool DbConnection::FailStopped() {
  std::string message = "the query was stopped by its reader";
  if (!stopReason_.empty()) message += ": " + stopReason_;
  // HY008 is the SQL state for a cancelled operation.
  return Fail(message, "HY008");
}

bool DbConnection::BeginTransaction() {
  return Guarded("begin transaction", [&] {
    if (!connected_) return Fail("not connected", "08003", true);
    if (inTransaction_) return Fail("a transaction is already open");
    if (!DoBegin()) return false;
    inTransaction_ = true;
    return true;
  });
}

bool DbConnection::Commit() {
  return Guarded("commit", [&] {
    if (!connected_) return Fail("not connected", "08003", true);
    if (!inTransaction_) return Fail("no transaction is open");
    // Whatever the outcome, the transaction is over (a failed commit rolls back).
    const bool ok = DoCommit();
    inTransaction_ = false;
    return ok;
  });
}

bool DbConnection::Rollback() {
  return Guarded("rollback", [&] {
    if (!connected_) {
      inTransaction_ = false;
      return Fail("not connected", "08003", true);
    }
    if (!inTransaction_) return Fail("no transaction is open");
    const bool ok = DoRollback();
    inTransaction_ = false;
    return ok;
  });
}

void DbConnection::Cancel() {
  std::lock_guard lock(cancelMutex_);
  // Without a running statement canceled_ stays unset, so this Cancel cannot land on a statement
  // started later.
  if (!running_) return;
  canceled_ = true;
  try {
    DoCancel();
  } catch (...) {
    // A cancel request that cannot be sent leaves the statement to its time-out.
  }
}

DbConnection::RunningGuard::RunningGuard(DbConnection& owner) : owner_(owner) {
  std::lock_guard lock(owner_.cancelMutex_);
  // Reset on entry, so a cancel flag left from an earlier statement does not fail this one.
  owner_.canceled_ = false;
  owner_.running_ = true;
}

DbConnection::RunningGuard::~RunningGuard() {
  std::lock_guard lock(owner_.cancelMutex_);
  // Under the same lock as Cancel, so DoCancel cannot run for this statement once it has finished.
  owner_.running_ = false;
}

}  // namespace scr
