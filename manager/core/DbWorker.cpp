/*
 * Runs database jobs one at a time on a single-thread pool. Each queued job checks for
 * cancellation, then runs. The answer is posted back to the object's thread and checked for
 * cancellation again before finished is emitted. running_ and runningId_ name the connection busy
 * at the moment, so Cancel and the destructor can interrupt it under mutex_.
 */
#include "manager/core/DbWorker.h"

#include <fstream>

#include "platform/FileContent.h"
#include "serverconf/Instance.h"
#include "serverconf/InstanceConnection.h"
#include "serverconf/SlnDatabase.h"
#include "service/DocIdCreator.h"

namespace scr {
namespace {

std::string WithReason(const char* message, const std::string& reason) {
  return reason.empty() ? std::string(message) : std::string(message) + "\n" + reason;
}

}  // namespace

TDbWorker::TDbWorker(std::filesystem::path instancesFolder, QObject* parent)
    : QObject(parent), instancesFolder_(std::move(instancesFolder)) {
  // One thread keeps module_ on a single thread, and the expiry time-out of -1 keeps that thread
  // alive between jobs.
  pool_.setMaxThreadCount(1);
  pool_.setExpiryTimeout(-1);
}

TDbWorker::~TDbWorker() {
  {
    std::lock_guard lock(mutex_);
    // Interrupts a running statement first, so waitForDone below does not wait for it to finish.
    if (running_) running_->Cancel();
  }
  pool_.waitForDone();
}

bool TDbWorker::CanConnect(int kind) {
  return (kind >= kDbSqlServer && kind <= kDbDb2) || kind == kDbDb2Alt || kind == kDbSqlite ||
         kind == kDbPostgres;
}

std::filesystem::path TDbWorker::DatabaseFile(const std::string& database) const {
  std::filesystem::path file(database);
  return file.is_absolute() ? file : instancesFolder_ / file;
}

int TDbWorker::Submit(DbJob job) {
  const int id = nextId_++;
  // The job is moved into the task. Its id is fixed before start, so a Cancel that arrives before
  // the task runs still finds it in cancelled_.
  pool_.start([this, job = std::move(job), id] {
    if (IsCancelled(id)) return;
    const Answer answer = Run(job, id);
    QMetaObject::invokeMethod(
        this,
        [this, id, answer] {
          // Checked again on this thread, because Cancel may arrive while the answer is on its
          // way.
          if (IsCancelled(id)) return;
          emit finished(id, answer.ok, QString::fromStdString(answer.message));
        },
        Qt::QueuedConnection);
  });
  return id;
}

void TDbWorker::Cancel(int id) {
  std::lock_guard lock(mutex_);
  cancelled_.insert(id);
  if (running_ && runningId_ == id) running_->Cancel();
}

bool TDbWorker::IsCancelled(int id) {
  std::lock_guard lock(mutex_);
  return cancelled_.count(id) != 0;
}

TDbWorker::Answer TDbWorker::Connect(const DbJob& job) {
  if (job.createFile) {
    const std::filesystem::path file = DatabaseFile(job.database);
    std::error_code ec;
    // Ownership is handed over only for a file this call created, not for one that already
    // existed.
    const bool existed = std::filesystem::exists(file, ec);
    std::ofstream create(file, std::ios::app);
    std::string reason;
    // Created by root, the file still belongs to the service that will write it.
    if (!create || (!existed && !GiveToFolderOwner(file, &reason)))
      return {false, WithReason(kConnectFailed, "无法创建数据库文件: " + file.string() +
                                                    (reason.empty() ? "" : " (" + reason + ")"))};
  }
  // The time-out is set per job, so a SetConnectTimeout from another thread applies to the next
  // connect.
  module_.SetConnectTimeout(connectTimeout_);
  if (module_.Connect(job.dbKind, job.server, job.database, job.user, job.password,
                      instancesFolder_) != TgDataModule::kConnected) {
    return {false, WithReason(kConnectFailed, module_.LastError())};
  }
  return {true, kConnectOk};
}

TDbWorker::Answer TDbWorker::Run(const DbJob& job, int id) {
  if (job.kind == DbJob::kWriteSln) {
    // A scheme write opens its own connection from the mapped target and does not use module_.
    const DbTarget target = MapConnection(ConnectionPurpose::kManager, job.dbKind, job.server,
                                          job.database, job.user, job.password, instancesFolder_);
    if (!target.ok) return {false, WithReason(kSlnFailed, target.error)};
    DbConnectionInfo info = target.info;
    info.connectTimeoutSeconds = connectTimeout_;
    auto connection = DbConnection::Create(info.backend);
    if (!connection) return {false, WithReason(kSlnFailed, "no database back end")};
    {
      std::lock_guard lock(mutex_);
      running_ = connection.get();
      runningId_ = id;
    }
    std::string error;
    const bool ok = WriteSlnToDatabase(*connection, info, *job.sln, &error);
    // When the write reports only the generic connect failure, the connection's own error is added
    // as a second line.
    if (!ok && error == kConnectFailedText && !connection->LastError().empty())
      error += "\n" + connection->LastError();
    {
      std::lock_guard lock(mutex_);
      running_ = nullptr;
    }
    return ok ? Answer{true, {}} : Answer{false, WithReason(kSlnFailed, error)};
  }

  Answer connected = Connect(job);
  if (!connected.ok || job.kind == DbJob::kTest) return connected;
  // A cancel that came during the connect stops the job before the tables are touched.
  if (IsCancelled(id)) return {false, {}};
  DbConnection* connection = module_.Connection();
  {
    std::lock_guard lock(mutex_);
    running_ = connection;
    runningId_ = id;
  }
  TDocIdCreator creator(*connection, job.dbKind);
  const bool created = creator.CreateTables();
  {
    std::lock_guard lock(mutex_);
    running_ = nullptr;
  }
  if (created) return {true, kTablesCreated};
  // Tables that already exist count as success, with that message shown instead of kTablesCreated.
  if (creator.LastError() == TDocIdCreator::kTablesExistMessage)
    return {true, TDocIdCreator::kTablesExistMessage};
  return {false, WithReason(kTablesFailed, creator.LastError())};
}

}  // namespace scr
