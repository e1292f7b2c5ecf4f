/*
 * Runs one background polling thread per watched instance. Start spawns Execute, which calls
 * PollChanges every kPollMs until Stop clears running_ and wakes the wait. Each pass goes through
 * Connect, which reuses db_ until a failed statement or an exception sets reconnect_. The pass
 * then moves the change point and rewrites the notice rows for each watched name inside one
 * transaction. mutex_ guards the handover of db_ and running_, so Stop on another thread can
 * cancel a statement in flight.
 */
#include "service/RealSyncLocalNotifyService.h"

#include <chrono>
#include <vector>

#include "common/Log.h"
#include "platform/db/DbConnection.h"
#include "serverconf/Instance.h"
#include "service/RealSyncDialect.h"

namespace scr {

// The constructor uses the same factory call, so dialect_ is null for any kind that fails this
// test.
bool TRealSyncLocalNotifyService::CanWatch(int kind) {
  return TRealSyncDialect::ForKind(kind) != nullptr;
}

TRealSyncLocalNotifyService::TRealSyncLocalNotifyService(const TInstance& instance)
    : instanceName_(instance.name),
      target_(MapInstanceConnection(ConnectionPurpose::kNotifier, instance)),
      dialect_(TRealSyncDialect::ForKind(instance.kind)) {}

TRealSyncLocalNotifyService::~TRealSyncLocalNotifyService() {
  Stop();
}

void TRealSyncLocalNotifyService::Start() {
  // A second Start while the thread lives is ignored; running_ is set before the thread exists, so
  // its first loop check sees true.
  if (thread_.joinable()) return;
  running_ = true;
  thread_ = std::thread([this] { Execute(); });
}

void TRealSyncLocalNotifyService::Stop() {
  {
    // The flag and the cancel happen under mutex_, so they cannot fall between the thread's
    // predicate check and its wait, nor race with Connect installing db_.
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    if (db_) db_->Cancel();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TRealSyncLocalNotifyService::Execute() {
  while (running_) {
    try {
      PollChanges();
    } catch (...) {
      reconnect_ = true;  // a pass never ends the thread
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate ends the wait early once Stop clears running_; otherwise the next pass starts
    // kPollMs (400 ms) after this one ended.
    wake_.wait_for(lock, std::chrono::milliseconds(kPollMs), [this] { return !running_; });
  }
}

bool TRealSyncLocalNotifyService::Connect() {
  if (db_ && !reconnect_ && db_->IsConnected()) return true;
  if (!dialect_ || !target_.ok) {
    WriteLog("connect to database error ,info: " +
             (target_.ok ? "instance " + instanceName_ + ": this kind of database cannot be watched"
                         : target_.error));
    return false;
  }
  // db_ is created once and assigned under mutex_, so Stop sees either null or the whole object
  // when it calls Cancel.
  if (!db_) {
    auto db = DbConnection::Create(target_.info.backend);
    std::lock_guard<std::mutex> lock(mutex_);
    db_ = std::move(db);
  }
  if (!db_ || !db_->Connect(target_.info)) {
    WriteLog("connect to database error ,info: " + (db_ ? db_->LastError() : target_.error));
    return false;
  }
  reconnect_ = false;
  return true;
}

bool TRealSyncLocalNotifyService::Run(const std::string& sql) {
  if (db_->Execute(sql)) return true;
  WriteLog("execute sql: " + sql + " error,info:" + db_->LastError());
  // Any failed statement marks the connection to be opened again on the next pass.
  reconnect_ = true;
  return false;
}

bool TRealSyncLocalNotifyService::Query(const std::string& sql, DbResultSet& result) {
  if (db_->Query(sql, result)) return true;
  WriteLog("execute sql: " + sql + " error,info:" + db_->LastError());
  reconnect_ = true;
  return false;
}

TRealSyncLocalNotifyService::PassResult TRealSyncLocalNotifyService::PollChanges() {
  if (!Connect()) return PassResult::kNotConnected;
  DbResultSet rs;
  if (!Query(dialect_->ChangedSql(), rs)) return PassResult::kFailed;
  if (rs.RowCount() == 0) return PassResult::kUnchanged;

  if (!db_->BeginTransaction()) {
    WriteLog("execute sql: begin transaction error,info:" + db_->LastError());
    reconnect_ = true;
    return PassResult::kFailed;
  }
  // The point moves only while the change test still holds: when several services
  // watch one database, the row lock makes the others wait for the first pass and
  // then find nothing to do, so a notice the reader has not taken up yet is never
  // rewritten under it.
  int64_t moved = 0;
  // moved receives the affected row count; 0 means the change test no longer held at the update,
  // so the empty transaction is committed and the pass counts as unchanged.
  bool ok = db_->Execute(dialect_->MovePointSql(), &moved);
  if (!ok) {
    WriteLog("execute sql: " + dialect_->MovePointSql() + " error,info:" + db_->LastError());
    reconnect_ = true;
  } else if (moved == 0) {
    db_->Commit();
    return PassResult::kUnchanged;
  }
  if (ok) {
    std::string point;
    if (Query(dialect_->ReadPointSql(), rs) && rs.RowCount() > 0 && rs.ColumnCount() > 0) {
      point = rs.Value(0, 0);
    }
    std::vector<std::string> names;
    ok = Query(dialect_->WatchedNamesSql(), rs);
    if (ok) {
      for (size_t r = 0; r < rs.RowCount(); ++r) names.emplace_back(rs.Value(r, 0));
      ok = Run(dialect_->ClearNoticeSql());
      for (const std::string& name : names) {
        // One table that cannot be read must not cost the others their notice.
        const std::string before = dialect_->BeforeNotice();
        // A failed preparatory statement stops the loop for the remaining names, while a failed
        // notice for one name only marks the pass failed.
        if (!before.empty() && !Run(before)) {
          ok = false;
          break;
        }
        if (Run(dialect_->NoticeSql(name, point))) {
          if (!dialect_->AfterNoticeDone().empty()) Run(dialect_->AfterNoticeDone());
        } else {
          ok = false;
          if (!dialect_->AfterNoticeFailed().empty()) Run(dialect_->AfterNoticeFailed());
        }
      }
    }
  }
  // Committed also after a failed update: the pass's changes so far stand.
  if (!db_->Commit()) {
    WriteLog("execute sql: commit error,info:" + db_->LastError());
    db_->Rollback();
    reconnect_ = true;
    return PassResult::kFailed;
  }
  return ok ? PassResult::kNotified : PassResult::kFailed;
}

}  // namespace scr
