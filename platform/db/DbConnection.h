#pragma once
// One connection to a database through one of the back ends (SQLite, PostgreSQL,
// ODBC). The service's executor, archive and notifier and the manager use only this
// interface; they never see a back end's own library.
//
// Rules that hold for every operation:
//   - Nothing throws: an operation returns false on failure and LastError() holds
//     the database's message (LastSqlState() its five-character state when known).
//   - One thread uses a connection at a time; only Cancel() may be called from
//     another thread, while an operation runs.
//   - Every statement runs under the command time-out (300 s unless changed); a
//     statement that exceeds it is cancelled and fails with a message saying so.
//   - After a failure, ConnectionLost() tells whether the connection itself is gone
//     (server closed it, network failed); IsConnected() is then false and Reconnect()
//     opens it again with the same description. No operation reconnects on its own.
//   - Statements are sent as they are. Only the *Params forms look for ":name"
//     parameters (NamedParameters.h); a statement parameter with no DbParam of the
//     same name (compared without regard to case) fails the statement, DbParams
//     without a statement parameter are ignored.
//   - Without BeginTransaction every statement commits on its own.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/db/DbConnectionInfo.h"
#include "platform/db/DbParam.h"
#include "platform/db/DbResultSet.h"

namespace scr {

inline constexpr int kDefaultCommandTimeoutSeconds = 300;

class DbConnection {
 public:
  virtual ~DbConnection();
  DbConnection(const DbConnection&) = delete;
  DbConnection& operator=(const DbConnection&) = delete;

  // A connection object for info.backend (not yet connected); null for kNone.
  static std::unique_ptr<DbConnection> Create(DbBackend backend);
  // Creates the object for info.backend and connects; on failure the object is still
  // returned (not connected, LastError set), null only for kNone.
  static std::unique_ptr<DbConnection> Open(const DbConnectionInfo& info);

  DbBackend Backend() const { return backend_; }

  // Closes any open connection, then opens the one described. Remembers info for
  // Reconnect. A description for another back end fails.
  bool Connect(const DbConnectionInfo& info);
  // Closes and opens again with the last description (an open transaction is lost).
  bool Reconnect();
  void Disconnect();
  // Whether the connection is open and, as far as can be told without a round trip,
  // still alive (a connection the server has closed reads as not connected).
  bool IsConnected();
  // Whether the last failure was the loss of the connection.
  bool ConnectionLost() const { return connectionLost_; }
  const DbConnectionInfo& Info() const { return info_; }

  // Runs a statement that returns no rows; rowsAffected (when given) gets the
  // number of rows inserted, updated or deleted (0 when the database reports none).
  bool Execute(std::string_view sql, int64_t* rowsAffected = nullptr);
  bool ExecuteParams(std::string_view sql, const DbParams& params, int64_t* rowsAffected = nullptr);
  // Runs a query and reads its whole result into result (which is cleared first).
  // A statement without a result set succeeds with no columns and no rows.
  bool Query(std::string_view sql, DbResultSet& result);
  bool QueryParams(std::string_view sql, const DbParams& params, DbResultSet& result);
  // Runs a query and hands its rows over while they come from the database, in
  // batches of up to batchRows rows, so that no whole result is held: batch gets
  // the columns once, onBatch is called with every batch that has rows, and the
  // rows are dropped after each call. onBatch returning false (or throwing) stops
  // the query: the database is asked to cancel it, or, inside a transaction, the
  // rest of its rows is skipped; QueryBatches then fails ("stopped by its
  // reader"). On success batch keeps the columns and no rows; a column whose
  // type only its values tell is settled from the rows so far with each batch.
  // A failure after some batches (time-out, cancel, a database error) fails the
  // whole query, as Query does.
  using BatchReader = std::function<bool(const DbResultSet&)>;
  bool QueryBatches(std::string_view sql, DbResultSet& batch, size_t batchRows,
                    const BatchReader& onBatch);

  bool BeginTransaction();
  bool Commit();
  bool Rollback();
  bool InTransaction() const { return inTransaction_; }

  void SetCommandTimeout(int seconds) { commandTimeout_ = seconds; }  // 0 = none
  int CommandTimeout() const { return commandTimeout_; }
  // Asks the running statement to stop; callable from any thread. The statement
  // then fails ("canceled"). Without a running statement it does nothing.
  void Cancel();

  const std::string& LastError() const { return lastError_; }
  const std::string& LastSqlState() const { return lastSqlState_; }

 protected:
  explicit DbConnection(DbBackend backend) : backend_(backend) {}

  // Back end hooks. They may throw; the public operations catch everything.
  // On failure they return false after calling Fail().
  virtual bool DoConnect(const DbConnectionInfo& info) = 0;
  virtual void DoDisconnect() = 0;
  virtual bool DoIsConnected() = 0;
  // params is null for the plain forms; result is null for Execute.
  virtual bool DoRun(std::string_view sql, const DbParams* params, DbResultSet* result,
                     int64_t* rowsAffected) = 0;
  virtual bool DoBegin() = 0;
  virtual bool DoCommit() = 0;
  virtual bool DoRollback() = 0;
  // Called under cancelMutex_ only while a statement runs (see RunningGuard).
  virtual void DoCancel() = 0;

  // Records a failure: message, state, and whether the connection is gone.
  bool Fail(std::string message, std::string sqlState = {}, bool connectionLost = false);
  // Marks the span of a running statement so that Cancel() reaches it.
  class RunningGuard {
   public:
    explicit RunningGuard(DbConnection& owner);
    ~RunningGuard();
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;
    // Whether Cancel() was called during the span.
    bool Canceled() const { return owner_.canceled_.load(); }

   private:
    DbConnection& owner_;
  };
  void SetInTransaction(bool value) { inTransaction_ = value; }
  // Whether Cancel() reached the running statement.
  bool CancelRequested() const { return canceled_.load(); }

  // For the back ends while QueryBatches runs: whether rows go out in batches,
  // whether result holds a full batch, and handing that batch to the reader
  // (false when the reader stopped the query; the back end then ends the
  // statement and returns FailStopped()).
  bool Batching() const { return onBatch_ != nullptr; }
  bool BatchFull(const DbResultSet& result) const {
    return onBatch_ != nullptr && result.RowCount() >= batchRows_;
  }
  bool DeliverBatch(DbResultSet& result);
  // After each row: delivers the batch when it is full.
  bool RowAdded(DbResultSet& result) { return !BatchFull(result) || DeliverBatch(result); }
  bool FailStopped();

 private:
  template <typename Fn>
  bool Guarded(const char* what, Fn&& fn);

  DbBackend backend_;
  DbConnectionInfo info_;
  bool connected_ = false;
  bool inTransaction_ = false;
  bool connectionLost_ = false;
  int commandTimeout_ = kDefaultCommandTimeoutSeconds;
  std::string lastError_;
  std::string lastSqlState_;

  const BatchReader* onBatch_ = nullptr;  // set while QueryBatches runs
  size_t batchRows_ = 0;
  std::string stopReason_;

  std::mutex cancelMutex_;
  bool running_ = false;  // guarded by cancelMutex_
  std::atomic<bool> canceled_{false};
};

}  // namespace scr
