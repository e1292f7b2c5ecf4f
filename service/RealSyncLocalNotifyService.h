#pragma once
// The change-notification thread of one real-time instance: every 400 ms it checks
// whether the database's row-version counter has moved past the last noticed point
// while the outside reader has acknowledged that point (TSPOINT = TSPOINT_O); if so
// it moves the point and rewrites the notice table SYSDSQ1S1ERS with one row per
// watched table that changed up to the new point, all in one transaction.
//
// SQL Server and PostgreSQL databases can be watched (RealSyncDialect.h); the
// thread keeps its own connection, opening it again after any failed pass.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "serverconf/InstanceConnection.h"

namespace scr {

class DbConnection;
class TInstance;
class TRealSyncDialect;

class TRealSyncLocalNotifyService {
 public:
  static constexpr int kPollMs = 400;

  enum class PassResult {
    kNotConnected,  // the connect failed (logged)
    kUnchanged,     // nothing new, or the previous notice is not acknowledged
    kNotified,      // the point moved and the notice was rewritten
    kFailed,        // a statement failed (logged); the transaction was ended
  };

  // Whether the instance's kind of database can be watched.
  static bool CanWatch(int kind);

  explicit TRealSyncLocalNotifyService(const TInstance& instance);
  // Stops the thread.
  ~TRealSyncLocalNotifyService();
  TRealSyncLocalNotifyService(const TRealSyncLocalNotifyService&) = delete;
  TRealSyncLocalNotifyService& operator=(const TRealSyncLocalNotifyService&) = delete;

  // Starts the thread (once); a pass runs at once, then every kPollMs.
  void Start();
  // Ends the thread: a running statement is cancelled, the wait is cut short.
  void Stop();
  bool Running() const { return thread_.joinable(); }

  // One detection pass on the calling thread (the thread's body, and tests).
  PassResult PollChanges();

  const std::string& InstanceName() const { return instanceName_; }

 private:
  void Execute();
  bool Connect();
  bool Run(const std::string& sql);
  bool Query(const std::string& sql, class DbResultSet& result);

  std::string instanceName_;
  DbTarget target_;
  std::unique_ptr<TRealSyncDialect> dialect_;
  std::unique_ptr<DbConnection> db_;
  bool reconnect_ = true;

  std::atomic<bool> running_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

}  // namespace scr
