#pragma once
// The manager's database thread: the one user of the data module's connection. The
// instance dialog's buttons hand it jobs (test the connection, create the document
// tables, write a query scheme) and get the message to show back on the window's
// thread. Cancel drops the answer at once and stops a running statement; a connect
// in progress ends by itself within the connect time-out.
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "serverconf/Sln.h"
#include "serverconf/gDataModule.h"

namespace scr {

struct DbJob {
  enum Kind { kTest, kCreateTables, kWriteSln };
  Kind kind = kTest;
  // The connection values as shown in the dialog.
  int dbKind = 0;
  std::string server;
  std::string database;
  std::string user;
  std::string password;
  bool createFile = false;          // kind 8: create the missing database file first
  std::shared_ptr<const TSln> sln;  // kWriteSln
};

class TDbWorker : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kConnectOk = "连接数据库成功!";
  static constexpr const char* kConnectFailed = "连接数据库失败!";
  static constexpr const char* kTablesCreated = "创建表信息成功!";
  static constexpr const char* kTablesFailed = "创建表信息失败!";
  static constexpr const char* kSlnFailed = "更新查询方案到数据库失败!";

  explicit TDbWorker(std::filesystem::path instancesFolder, QObject* parent = nullptr);
  ~TDbWorker() override;

  // Queues a job; finished(id, ...) follows unless it is cancelled.
  int Submit(DbJob job);
  void Cancel(int id);
  void SetConnectTimeout(int seconds) { connectTimeout_ = seconds; }
  // Waits until every queued job has run (tests, exit).
  void WaitForDone() { pool_.waitForDone(); }

  // Kinds the buttons connect for: 0-4, 7, 8, 9.
  static bool CanConnect(int kind);
  // A SQLite database field as a file: relative names lie in the instances folder.
  std::filesystem::path DatabaseFile(const std::string& database) const;

 signals:
  // ok: the job did what it was asked; message: what to show (second line: reason).
  void finished(int id, bool ok, const QString& message);

 private:
  struct Answer {
    bool ok = false;
    std::string message;
  };
  Answer Run(const DbJob& job, int id);
  Answer Connect(const DbJob& job);
  bool IsCancelled(int id);

  std::filesystem::path instancesFolder_;
  QThreadPool pool_;
  TgDataModule module_;  // used on the pool's one thread only
  std::atomic<int> connectTimeout_{DbConnectionInfo{}.connectTimeoutSeconds};
  int nextId_ = 1;
  std::mutex mutex_;  // guards running_ and cancelled_
  DbConnection* running_ = nullptr;
  int runningId_ = 0;
  std::set<int> cancelled_;
};

}  // namespace scr
