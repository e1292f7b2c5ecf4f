/*
 * Carries out one client's requests against the instance it has opened. ExecuteRequest records
 * each request, refuses data operations until OpenInstance has succeeded, and dispatches by
 * operation to the statement, query, transaction, parameter and file handlers. The proxy owns one
 * database connection, the current query_ result set and the per-instance metric counters;
 * connection_ is replaced only under connectionMutex_, which CancelRunning also takes. The
 * statement helpers put database failures into lastError_, which Fail copies into the answer, and
 * classify each failure as a database error or a failed contact. At the end of each instance
 * request a guard reports a successful contact unless a failure was already recorded.
 */
#include "service/QueryProxy.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/Log.h"
#include "common/StringUtil.h"
#include "platform/Registry.h"
#include "platform/db/DbConnection.h"
#include "protocol/RecordSetWriter.h"
#include "protocol/Request.h"
#include "protocol/ResultInfo.h"
#include "serverconf/BroadMessage.h"
#include "serverconf/Instance.h"
#include "serverconf/InstanceCollection.h"
#include "serverconf/InstanceConnection.h"
#include "serverconf/UserInfoHandler.h"
#include "service/DoubleTransactionItem.h"
#include "service/ParamBinder.h"
#include "service/PrdCollection.h"
#include "service/SqlIdentifier.h"
#include "service/TransactionLock.h"

namespace scr {

namespace {

// The two resultCode texts of an answer; errorCode is 0 together with kSuccess.
constexpr const char* kSuccess = "SUCCESS";
constexpr const char* kFail = "FAIL";
// kErrorInTransaction answers a transaction request that still found the connection inside a
// transaction after waiting; every other failure uses kErrorFailed.
constexpr int kErrorFailed = -2;
constexpr int kErrorInTransaction = -3;

const std::string kNoInstanceText =
    "没有打开的实例：请先打开一个实例（OPEN_INSTANCE）再执行数据操作";
const std::string kNoStatementText = "请求中没有SQL语句";

// A missing position reads as a shared empty string, so callers can ask for an optional statement
// without checking the count first.
const std::string& Statement(const TRequest& request, size_t index) {
  static const std::string empty;
  return index < request.statements.size() ? request.statements[index] : empty;
}

// These operations need an open instance. They are refused with kNoInstanceText before any
// database work, and only they have their database contact judged at the end of ExecuteRequest.
bool NeedsInstance(Operation operation) {
  switch (operation) {
    case kOpInsert:
    case kOpUpdate:
    case kOpDelete:
    case kOpSelect:
    case kOpTransaction:
    case kOpTransactionDouble:
    case kOpSelectPackage:
    case kOpFileSendBegin:
    case kOpFileSendData:
    case kOpFileSendFinish:
    case kOpFileLoadBegin:
    case kOpSelectPrd:
    case kOpParamInsert:
    case kOpParamUpdate:
      return true;
    default:
      return false;
  }
}

// Rolls back a transaction that a failure left open, whatever path ends the scope.
class TransactionScope {
 public:
  // Holds a borrowed pointer, so the scope must end before the connection is destroyed.
  explicit TransactionScope(DbConnection* connection) : connection_(connection) {}
  ~TransactionScope() {
    // After a successful Commit the connection is no longer in a transaction and this does
    // nothing; on an early return or an exception it rolls back.
    if (connection_ != nullptr && connection_->InTransaction()) connection_->Rollback();
  }
  TransactionScope(const TransactionScope&) = delete;
  TransactionScope& operator=(const TransactionScope&) = delete;

 private:
  DbConnection* connection_;
};

}  // namespace

TQueryProxy::TQueryProxy(TInstanceCollection& instances, TUserInfoHandler& users,
                         int statementTimeoutMs)
    : instances_(instances),
      users_(users),
      statementTimeoutMs_(statementTimeoutMs),
      tempFolder_(DefaultTempFolder()) {}

// The temp folder sits beside the executable's folder: an executable in /srv/app/bin gives
// /srv/app/temp once normalised.
std::filesystem::path TQueryProxy::DefaultTempFolder() {
  return (ExecutableFolder() / ".." / "temp").lexically_normal();
}

TQueryProxy::~TQueryProxy() {
  // Releases the connection this proxy counts, so the instance's open-connection gauge drops when
  // the proxy goes away.
  HoldConnectionFor(nullptr);
}

void TQueryProxy::HoldConnectionFor(TServiceMetrics::InstanceCounters* instance) {
  // At most one instance's connectionsOpen includes this proxy. The count moves from the old
  // counters to the new ones, and asking for the same counters again changes nothing.
  if (connectionCountedFor_ == instance) return;
  if (connectionCountedFor_)
    connectionCountedFor_->connectionsOpen.fetch_sub(1, std::memory_order_relaxed);
  connectionCountedFor_ = instance;
  if (instance) instance->connectionsOpen.fetch_add(1, std::memory_order_relaxed);
}

void TQueryProxy::ContactSucceeded() {
  // Nothing is reported without instance counters, and nothing after a failure was already
  // recorded in this request, so a success never hides a failed contact.
  if (!instanceMetrics_ || contactFailed_) return;
  // What the connection's last operation found; asking the socket would cost a
  // system call per request.
  if (connection_ && !connection_->ConnectionLost()) {
    instanceMetrics_->ContactSucceeded();
  } else {
    ContactFailed(instanceMetrics_, connection_ && !connection_->LastError().empty()
                                        ? connection_->LastError()
                                        : std::string("the database connection is lost"));
  }
}

void TQueryProxy::ContactFailed(TServiceMetrics::InstanceCounters* instance,
                                const std::string& reason) {
  // Null counters are ignored; this happens without metrics, or during an OpenInstance whose
  // instance has no counters.
  if (!instance) return;
  // contactFailed_ stops the request's closing ContactSucceeded from reporting a success
  // afterwards.
  contactFailed_ = true;
  instance->databaseErrors.fetch_add(1, std::memory_order_relaxed);
  instance->ContactFailed(reason);
}

void TQueryProxy::SetStatus(std::shared_ptr<TBroadMessage> message, std::string slotText) {
  // status_ may stay null, and then OpenInstance posts nothing about a refused login.
  status_ = std::move(message);
  slotText_ = std::move(slotText);
}

// Returns the proxy to its state before any instance was opened, releasing the connection, the
// counted gauge and the upload and chunk state.
void TQueryProxy::Reset() {
  query_.Clear();
  EndChunks();
  upload_.Discard();
  chosenTree_ = nullptr;
  schemeTrees_.reset();
  if (connection_) {
    // An open transaction is rolled back before the disconnect.
    if (connection_->InTransaction()) connection_->Rollback();
    connection_->Disconnect();
  }
  {
    // connection_ is destroyed under connectionMutex_, the lock CancelRunning takes, so a cancel
    // never reaches a connection that is being freed.
    std::lock_guard lock(connectionMutex_);
    connection_.reset();
  }
  HoldConnectionFor(nullptr);
  instanceMetrics_ = nullptr;
  connectionText_.clear();
  instance_ = nullptr;
  // Clearing the Oracle login means no later reconnect can reuse the previous credentials.
  oracleLogin_ = {};
  lastError_.clear();
  currentUser_.clear();
  archiveRoot_.clear();
  localId_.clear();
  disconnect_ = false;
  lastOperation_ = kOpInsert;
  lastRequest_ = {};
}

std::string TQueryProxy::InstanceName() const {
  return instance_ != nullptr ? instance_->name : std::string();
}

bool TQueryProxy::IsConnected() const {
  return connection_ && connection_->IsConnected();
}

int TQueryProxy::DatabaseKind() const {
  // Kind 0 when no instance is open.
  return instance_ != nullptr ? instance_->kind : 0;
}

void TQueryProxy::Succeed(TResultInfo& result) const {
  result.resultCode = kSuccess;
  result.errorCode = 0;
}

void TQueryProxy::Fail(TResultInfo& result, int code, bool withErrorText) const {
  result.resultCode = kFail;
  result.errorCode = code;
  // withErrorText copies lastError_, which the failing step set.
  if (withErrorText) result.errorInfo = lastError_;
}

bool TQueryProxy::RequireInstance(TResultInfo& result) const {
  // Fills the whole failing answer itself, because lastError_ plays no part here.
  if (instance_ != nullptr) return true;
  result.resultCode = kFail;
  result.errorCode = kErrorFailed;
  result.errorInfo = kNoInstanceText;
  return false;
}

void TQueryProxy::LogStatementError(std::string_view sql, const std::string& message) {
  // The message goes into lastError_ first, so a later Fail with error text shows it.
  lastError_ = message;
  if (instanceMetrics_) {
    // A statement the database refused is an error; a connection gone is a failed contact.
    if (connection_ && connection_->ConnectionLost()) {
      ContactFailed(instanceMetrics_, message);
    } else {
      instanceMetrics_->databaseErrors.fetch_add(1, std::memory_order_relaxed);
    }
  }
  // The log line holds both the statement and the database's message.
  std::string line = "执行SQL命令:";
  line += sql;
  line += " 出现错误:";
  line += message;
  WriteLog(line);
}

// ---------------------------------------------------------------------------
// Dispatch

std::unique_ptr<TResultInfo> TQueryProxy::ExecuteRequest(const TRequest& request) {
  // Per-request state is reset before anything else, so disconnect_, lastError_ and contactFailed_
  // describe only this request.
  disconnect_ = false;
  lastError_.clear();
  auto result = std::make_unique<TResultInfo>();
  result->verifyCode = request.verifyCode;
  // lastRequest_ keeps the operation, verify code and file name of the newest request, even one
  // that is refused below.
  lastRequest_ = {request.operation, request.verifyCode, request.fileName};
  lastOperation_ = request.operation;
  contactFailed_ = false;

  TResultInfo& r = *result;
  // This return happens before contactOutcome exists, so a refused request reports no contact at
  // all.
  if (NeedsInstance(request.operation) && !RequireInstance(r)) return result;
  // Whatever the statement's outcome, an answer from the database is a contact
  // that succeeded; a connection found gone is one that failed.
  struct ContactOutcome {
    TQueryProxy& proxy;
    bool counts;
    // Runs after the switch, as the function returns, so the contact is judged on what the
    // operation left on the connection.
    ~ContactOutcome() {
      if (counts) proxy.ContactSucceeded();
    }
  } contactOutcome{*this, NeedsInstance(request.operation)};

  switch (request.operation) {
    case kOpInsert:
    case kOpUpdate:
    case kOpDelete:
      ExecStatement(request, r);
      break;
    case kOpSelect:
      ExecSelect(request, r);
      break;
    case kOpTransaction:
      ExecTransaction(request, r);
      break;
    case kOpTransactionDouble:
      ExecDoubleTransaction(request, r);
      break;
    case kOpShakehand:
      // The handshake only stores the client's local id and succeeds.
      localId_ = request.localId;
      Succeed(r);
      break;
    case kOpInstanceList:
      localId_ = request.localId;
      // The instance list travels in resultCode in place of SUCCESS.
      r.resultCode = instances_.InstanceListText();
      r.errorCode = 0;
      break;
    case kOpSelectPackage:
      SelectPackage(request, r);
      break;
    case kOpOpenInstance:
      ExecOpenInstance(request, r);
      break;
    case kOpFileSendBegin:
      BeginUpload(request, r);
      break;
    case kOpFileSendData:
      WriteUpload(request, r);
      // The answer to a data block carries no file data back.
      r.fileData.clear();
      break;
    case kOpFileSendFinish:
      FinishUpload(request, r);
      break;
    case kOpFileLoadBegin:
      BeginDownload(request, r);
      break;
    case kOpDisconnect:
      // Only marks the proxy; the answer keeps its default fields apart from verifyCode.
      disconnect_ = true;
      break;
    case kOpSelectPrd:
      SelectPrd(request, r);
      break;
    case kOpParamInsert:
    case kOpParamUpdate:
      ExecParamStatement(request, r);
      break;
    // These operations return an answer with default fields apart from verifyCode.
    case kOpProcedureExtend:
    case kOpSelectExtend:
    case kOpFileLoadData:
    case kOpFileLoadFinish:
    case kOpParamProcedure:
      break;
  }
  return result;
}

void TQueryProxy::ExecStatement(const TRequest& request, TResultInfo& result) {
  // An empty statement list fails with kNoStatementText; only the first statement runs, and the
  // others are ignored.
  if (request.statements.empty()) {
    lastError_ = kNoStatementText;
    Fail(result, kErrorFailed, true);
    return;
  }
  if (ExecCommand(Statement(request, 0)) == kExecOk) {
    Succeed(result);
  } else {
    Fail(result, kErrorFailed, true);
  }
}

void TQueryProxy::ExecSelect(const TRequest& request, TResultInfo& result) {
  if (request.statements.empty()) {
    lastError_ = kNoStatementText;
    Fail(result, kErrorFailed, true);
    return;
  }
  RecordSetWriter writer(result);
  // Rows stream from the database straight into writer, which writes into result.
  const int opened = WriteQuery(Statement(request, 0), writer);
  WriteLog("finished.");
  if (opened == kOpenOk) {
    // Success is set before BuildRecordSet, so a query with no rows still answers SUCCESS, just
    // without a built record set.
    Succeed(result);
    BuildRecordSet(writer, result);
  } else {
    result.ClearLines();  // rows that came before the failure
    Fail(result, kErrorFailed, true);
  }
  // query_ is emptied whether the query succeeded or not.
  CloseQuery();
}

void TQueryProxy::ExecTransaction(const TRequest& request, TResultInfo& result) {
  // True from WaitTransactionEnd means the connection was still in a transaction after the wait,
  // and that is answered with kErrorInTransaction.
  if (WaitTransactionEnd()) {
    Fail(result, kErrorInTransaction, true);
  } else if (RunTransaction(request.statements)) {
    Succeed(result);
  } else {
    Fail(result, kErrorFailed, true);
  }
}

void TQueryProxy::ExecDoubleTransaction(const TRequest& request, TResultInfo& result) {
  if (WaitTransactionEnd()) {
    // Both failures of the double transaction answer without error text; only the log says why.
    Fail(result, kErrorInTransaction, false);
  } else if (RunDoubleTransaction(request.statements)) {
    Succeed(result);
  } else {
    WriteLog("do tran fail");
    Fail(result, kErrorFailed, false);
  }
}

void TQueryProxy::ExecOpenInstance(const TRequest& request, TResultInfo& result) {
  localId_ = request.localId;
  // The statements are the instance name, the user, the password and an optional OraOLEDB flag at
  // index 3 that must read true after trimming. With arch, bob, pw, true the flag is on; with only
  // three statements Statement returns an empty string and the flag is off.
  if (request.statements.size() >= 3 &&
      OpenInstance(Statement(request, 0), Statement(request, 1),
                   Trim(Statement(request, 3)) == "true", Statement(request, 2))) {
    Succeed(result);
  } else {
    // The answer says why, so that a refused login and an unknown instance read
    // differently at the client.
    if (request.statements.size() < 3) lastError_ = "OPEN_INSTANCE: 参数不足";
    Fail(result, kErrorFailed, true);
  }
}

void TQueryProxy::ExecParamStatement(const TRequest& request, TResultInfo& result) {
  if (request.operation == kOpParamInsert) {
    // Inserts report kOpen codes because they may go through InsertByRow; updates report kExec
    // codes and the affected row count.
    if (ExecParamInsert(request) == kOpenOk) {
      Succeed(result);
    } else {
      Fail(result, kErrorFailed, true);
    }
    return;
  }
  int64_t rows = 0;
  if (ExecParamUpdate(request, rows) == kExecOk) {
    Succeed(result);
    // affectedCount is set only on success.
    result.affectedCount = rows;
  } else {
    Fail(result, kErrorFailed, true);
  }
}

// ---------------------------------------------------------------------------
// Instance opening

bool TQueryProxy::OpenInstance(const std::string& name, const std::string& user, bool oraOleDb,
                               const std::string& password) {
  // archiveRoot_ is cleared first, so any refused open leaves no archive root behind.
  archiveRoot_.clear();
  const TInstance* instance = instances_.Find(name);
  if (instance == nullptr) {
    lastError_ = "实例:" + name + " 不存在！";
    return false;
  }
  // currentUser_ stays empty when the instance needs no verification, and then ChooseArchiveRoot
  // uses no per-user folder.
  currentUser_.clear();
  if (instance->wantVerify) {
    if (!users_.CheckLogon(user, password, instance->name)) {
      lastError_ = "用户:" + user + " 验证失败！";
      if (status_) status_->PostLine(lastError_);
      return false;
    }
    // The account's own spelling: folders named after the user are compared
    // with letter case on this platform.
    const TUserInfo* account = users_.Users().Find(user);
    currentUser_ = account != nullptr ? account->userName : user;
  }
  // The previous instance's counters are released before connecting, so a failed connect leaves no
  // instance counting this proxy.
  HoldConnectionFor(nullptr);
  instanceMetrics_ = nullptr;
  TServiceMetrics::InstanceCounters* counters =
      metrics_ ? metrics_->Instance(instance->name) : nullptr;
  if (!ConnectDatabase(instance->database, instance->user, oraOleDb, instance->kind,
                       instance->server, instance->password)) {
    instance_ = nullptr;
    // The failure is charged to the counters of the instance that was asked for, even though they
    // are not yet the proxy's own.
    ContactFailed(counters, lastError_);
    return false;
  }
  // instance_ and the counters take effect only after a successful connect; the archive root and
  // the scheme trees follow and are built from this instance.
  instance_ = instance;
  instanceMetrics_ = counters;
  HoldConnectionFor(counters);
  if (counters) counters->ContactSucceeded();
  ChooseArchiveRoot(*instance);
  BuildSchemeTrees(*instance);
  // The main message is shared by every connection: the worker names the instance
  // in its own slot's row instead.
  return true;
}

void TQueryProxy::ChooseArchiveRoot(const TInstance& instance) {
  // For a store root /data/arch the root becomes /data/arch/. With folderPerUser and user Bob it
  // becomes /data/arch/Bob/ once that folder exists or could be created, and it stays the shared
  // root otherwise.
  archiveRoot_ = WithTrailingSlash(instance.StoreRoot());
  if (!instance.folderPerUser || currentUser_.empty() || archiveRoot_.empty()) return;
  const std::filesystem::path userFolder = std::filesystem::path(archiveRoot_) / currentUser_;
  std::error_code ec;
  if (!std::filesystem::exists(userFolder, ec)) std::filesystem::create_directories(userFolder, ec);
  if (std::filesystem::is_directory(userFolder, ec)) archiveRoot_ += currentUser_ + "/";
}

bool TQueryProxy::ConnectDatabase(const std::string& database, const std::string& user,
                                  bool oraOleDb, int kind, const std::string& server,
                                  const std::string& password) {
  query_.Clear();
  // MapConnection turns the instance settings into a backend and connection text; a mapping error
  // ends here and its message goes into lastError_.
  const DbTarget target = MapConnection(ConnectionPurpose::kExecutor, kind, server, database, user,
                                        password, instances_.Folder(), oraOleDb);
  // The old session is disconnected first. The connection object is replaced only when the backend
  // changes, and then under connectionMutex_.
  if (connection_) connection_->Disconnect();
  // connectionText_ is kept even when connecting fails; ExecParamUpdate reads it to see whether
  // OraOLEDB is in use.
  connectionText_ = target.text;
  bool connected = false;
  if (!target.ok) {
    lastError_ = target.error;
  } else {
    if (!connection_ || connection_->Backend() != target.info.backend) {
      std::lock_guard lock(connectionMutex_);
      connection_ = DbConnection::Create(target.info.backend);
    }
    connection_->SetCommandTimeout(kCommandTimeoutSeconds);
    connected = connection_->Connect(target.info);
    if (!connected) lastError_ = connection_->LastError();
  }
  if (!connected) {
    WriteLog("connect to database error ,info: " + lastError_);
    return false;
  }
  // The Oracle login is kept so that ExecParamUpdate and InsertByRow can reconnect with or without
  // OraOLEDB.
  if (kind == kDbOracle) oracleLogin_ = {database, user, password};
  return true;
}

void TQueryProxy::DropUnfinished() {
  upload_.Discard();
  EndChunks();
}

void TQueryProxy::CancelRunning() {
  // Takes connectionMutex_ so the connection is not replaced or freed while Cancel runs.
  std::lock_guard lock(connectionMutex_);
  if (connection_) connection_->Cancel();
}

bool TQueryProxy::Reconnect() {
  // Only reports the outcome and logs a failure; callers check IsConnected afterwards.
  if (!connection_) {
    WriteLog("重新连接数据库失败,错误信息为: not connected");
    return false;
  }
  if (connection_->Reconnect()) return true;
  WriteLog("重新连接数据库失败,错误信息为: " + connection_->LastError());
  return false;
}

bool TQueryProxy::WaitTransactionEnd() {
  // A non-positive timeout means no wait, and the call returns false at once even inside a
  // transaction. Otherwise it polls every kTransactionPollMs until the transaction ends or the
  // waits add up to the timeout; with a 1000 ms timeout and 100 ms polls that is at most ten
  // sleeps.
  if (statementTimeoutMs_ <= 0 || !connection_) return false;
  bool inTransaction = connection_->InTransaction();
  for (int waited = 0; inTransaction && waited < statementTimeoutMs_;
       waited += kTransactionPollMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kTransactionPollMs));
    inTransaction = connection_->InTransaction();
  }
  // The result says whether the connection is still in a transaction after the wait.
  return inTransaction;
}

// ---------------------------------------------------------------------------
// Statements

int TQueryProxy::ExecCommand(std::string_view sql) {
  int64_t rows = 0;
  return ExecCommand(sql, rows);
}

int TQueryProxy::ExecCommand(std::string_view sql, int64_t& rowsAffected) {
  rowsAffected = 0;
  // Without a connection the statement is not sent, and kExecNotConnected comes back with
  // rowsAffected at 0.
  if (!IsConnected()) return kExecNotConnected;
  query_.Clear();
  if (!connection_->Execute(sql, &rowsAffected)) {
    LogStatementError(sql, connection_->LastError());
    return kExecFailed;
  }
  return kExecOk;
}

bool TQueryProxy::EnsureConnected() {
  // Asked once more only after a reconnect: each question is a look at the socket.
  bool connected = IsConnected();
  if (!connected) {
    Reconnect();
    connected = IsConnected();
  }
  if (!connected) {
    WriteLog("database is not active!");
    ContactFailed(instanceMetrics_, connection_ ? connection_->LastError() : "not connected");
  }
  return connected;
}

int TQueryProxy::OpenQuery(std::string_view sql) {
  // Rows come into query_, and a query that failed because the connection was lost gets one more
  // try after Reconnect.
  if (!EnsureConnected()) return kOpenNotConnected;
  bool ok = connection_->Query(sql, query_);
  if (!ok && connection_->ConnectionLost()) {
    // The server ended the session while its goodbye was still on the way when the
    // connection was looked at: the query runs once more on a new connection.
    Reconnect();
    ok = IsConnected() && connection_->Query(sql, query_);
  }
  if (!ok) {
    LogStatementError(sql, connection_->LastError());
    return kOpenFailed;
  }
  return kOpenOk;
}

int TQueryProxy::StreamQuery(std::string_view sql, DbResultSet& batch,
                             const DbConnection::BatchReader& onBatch) {
  if (!EnsureConnected()) return kOpenNotConnected;
  bool handedOver = false;
  const DbConnection::BatchReader reader = [&](const DbResultSet& rows) {
    handedOver = true;
    return onBatch(rows);
  };
  bool ok = connection_->QueryBatches(sql, batch, kBatchRows, reader);
  // The retry happens only when no batch has been handed over yet, because rows already passed to
  // onBatch would otherwise be delivered twice.
  if (!ok && !handedOver && connection_->ConnectionLost()) {
    // As OpenQuery: the session had ended before the query; it runs once more.
    Reconnect();
    ok = IsConnected() && connection_->QueryBatches(sql, batch, kBatchRows, reader);
  }
  if (!ok) {
    LogStatementError(sql, connection_->LastError());
    return kOpenFailed;
  }
  return kOpenOk;
}

int TQueryProxy::WriteQuery(std::string_view sql, RecordSetWriter& writer) {
  bool writingFailed = false;
  // Each batch is written as it arrives; an exception while writing stops the stream by returning
  // false.
  const int code = StreamQuery(sql, query_, [&](const DbResultSet& batch) {
    try {
      WriteRows(batch, writer);
      return true;
    } catch (const std::exception&) {
      // Writing ends early; the rows written so far go out.
      writingFailed = true;
      return false;
    }
  });
  if (writingFailed) return kOpenOk;
  if (code == kOpenOk) SetColumns(query_, writer);  // types that the last rows settled
  return code;
}

void TQueryProxy::CloseQuery() {
  query_.Clear();
}

// Columns the writer already has are updated in place and new ones are appended, so calling this
// for every batch keeps the writer's columns in step with the result.
void TQueryProxy::SetColumns(const DbResultSet& rows, RecordSetWriter& writer) {
  for (size_t c = 0; c < rows.ColumnCount(); ++c) {
    const DbColumn& column = rows.Column(c);
    if (c < writer.ColumnCount()) {
      writer.UpdateColumn(c, column.type, column.size);
    } else {
      writer.AddColumn(column.name, column.type, column.size);
    }
  }
}

void TQueryProxy::WriteRows(const DbResultSet& rows, RecordSetWriter& writer) const {
  SetColumns(rows, writer);
  const size_t columns = rows.ColumnCount();
  for (size_t row = 0; row < rows.RowCount(); ++row) {
    writer.BeginRow();
    // Each row writes every column's null flag and text in column order.
    for (size_t c = 0; c < columns; ++c) writer.AddValue(rows.IsNull(row, c), rows.Value(row, c));
    writer.EndRow();
  }
}

bool TQueryProxy::BuildRecordSet(RecordSetWriter& writer, TResultInfo& result) {
  // With no rows no record set is built, and false comes back.
  if (writer.RowCount() == 0) {
    WriteLog("recordcount is 0!");
    return false;
  }
  try {
    // A failing Finish is swallowed, and BuildFull then works on whatever lines exist.
    writer.Finish();
  } catch (const std::exception&) {
    // The lines stay as far as they got.
  }
  const int64_t written = writer.RowCount();
  WriteLog("build " + std::to_string(written) + "records.");
  result.BuildFull();
  return true;
}

bool TQueryProxy::RunTransaction(const std::vector<std::string>& statements) {
  // TransactionLock is held for the whole transaction, so every caller that takes the same lock
  // runs its transaction one at a time.
  std::lock_guard lock(TransactionLock());
  DbConnection* connection = IsConnected() ? connection_.get() : nullptr;
  if (connection == nullptr || !connection->BeginTransaction()) {
    WriteLog("执行命令出现异常");
    return false;
  }
  TransactionScope scope(connection);
  bool ok = true;
  for (const std::string& statement : statements) {
    // Blank statements are skipped; the first statement that fails ends the loop, and everything
    // is rolled back.
    if (TrimView(statement).empty()) continue;
    if (ExecCommand(statement) != kExecOk) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    connection->Rollback();
    return false;
  }
  // If Commit fails, scope rolls back whatever the connection still holds open when the function
  // returns.
  if (!connection->Commit()) {
    WriteLog("执行命令出现异常");
    return false;
  }
  return true;
}

bool TQueryProxy::RunDoubleTransaction(const std::vector<std::string>& statements) {
  std::lock_guard lock(TransactionLock());
  DbConnection* connection = IsConnected() ? connection_.get() : nullptr;
  if (connection == nullptr || !connection->BeginTransaction()) {
    WriteLog(std::string("执行命令出现异常") +
             (connection_ ? connection_->LastError() : std::string("not connected")));
    return false;
  }
  TransactionScope scope(connection);
  WriteLog("sql line count is " + std::to_string(statements.size()));
  bool ok = true;
  for (const std::string& entry : statements) {
    if (TrimView(entry).empty()) continue;
    // Each entry holds a check statement and an optional fallback, and the fallback runs only when
    // the check touches no row. A check affecting 0 rows runs its fallback, while one affecting 2
    // rows skips it.
    const DoubleTransactionItem item = DoubleTransactionItem::Parse(entry);
    int64_t rows = 0;
    if (ExecCommand(item.check, rows) != kExecOk) {
      ok = false;
      break;
    }
    if (rows >= 1 || !item.hasFallback) continue;
    if (ExecCommand(Trim(item.fallback)) != kExecOk) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    connection->Rollback();
    return false;
  }
  if (!connection->Commit()) {
    WriteLog("执行命令出现异常" + connection->LastError());
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Statements with typed parameters

int TQueryProxy::ExecParamInsert(const TRequest& request) {
  // Without a connection nothing is bound, and kOpenNotConnected is returned.
  if (!IsConnected()) return kOpenNotConnected;
  query_.Clear();
  const std::string& sql = Statement(request, 0);
  const ParamBinder binder(ParamBinder::Mode::kInsert, DatabaseKind());
  ParamBinder::Outcome bound = binder.Bind(sql, request.params);
  // One large Oracle object sends the whole insert through InsertByRow, which reconnects through
  // OraOLEDB.
  if (bound.needsInsertByRow) return InsertByRow(request);
  if (!connection_->ExecuteParams(sql, bound.params)) {
    LogStatementError(sql, connection_->LastError());
    return kOpenFailed;
  }
  return kOpenOk;
}

int TQueryProxy::ExecParamUpdate(const TRequest& request, int64_t& rowsAffected) {
  rowsAffected = 0;
  // An Oracle connection made through OraOLEDB is replaced by one without it before the update;
  // the IsConnected test that follows settles whether that worked.
  if (DatabaseKind() == kDbOracle && connectionText_.find("OraOLEDB") != std::string::npos) {
    const OracleLogin login = oracleLogin_;
    ConnectDatabase(login.database, login.user, false, kDbOracle, "", login.password);
  }
  if (!IsConnected()) return kExecNotConnected;
  query_.Clear();
  const std::string& sql = Statement(request, 0);
  const ParamBinder binder(ParamBinder::Mode::kUpdate, DatabaseKind());
  const ParamBinder::Outcome bound = binder.Bind(sql, request.params);
  if (!connection_->ExecuteParams(sql, bound.params, &rowsAffected)) {
    LogStatementError(sql, connection_->LastError());
    return kExecFailed;
  }
  return kExecOk;
}

int TQueryProxy::InsertByRow(const TRequest& request) {
  // The login is copied first because ConnectDatabase takes its strings by reference and
  // overwrites oracleLogin_ on success.
  const OracleLogin login = oracleLogin_;
  ConnectDatabase(login.database, login.user, true, kDbOracle, "", login.password);
  return AppendRow(request);
}

int TQueryProxy::AppendRow(const TRequest& request) {
  if (!IsConnected()) return kExecNotConnected;

  const std::string table = TableIdentifier(request.params.dest);
  // The where 1=2 probe returns no rows, only the table's column names and types, which the binder
  // and the column list then use.
  const std::string probe = "select * from " + table + " where 1=2";
  if (!connection_->Query(probe, query_)) {
    lastError_ = connection_->LastError();
    WriteLog("新增数据时出现错误，目的表不存在,具体错误为:" + lastError_);
  }

  const ParamBinder binder(ParamBinder::Mode::kInsert, DatabaseKind());
  std::string columns;
  std::string values;
  DbParams params;
  for (const TFieldParam& source : request.params.Items()) {
    // Every request parameter must name a column of the table, and one unknown name fails the
    // whole insert.
    const int column = query_.FindColumn(source.paramName);
    if (column < 0) {
      LogStatementError(probe, "Field '" + source.paramName + "' not found");
      query_.Clear();
      return kExecFailed;
    }
    DbParam param;
    // Placeholders are numbered p1, p2 and so on in request order, so the fields NAME and PHOTO
    // give (NAME,PHOTO) values (:p1,:p2), with the column names spelled as QuoteIdentifier returns
    // them.
    param.name = "p" + std::to_string(params.size() + 1);
    binder.BindColumn(source, query_.Column(column).type, param);
    if (!columns.empty()) {
      columns += ',';
      values += ',';
    }
    columns += QuoteIdentifier(query_.Column(column).name);
    values += ':' + param.name;
    params.push_back(std::move(param));
  }
  // query_ is emptied before the insert runs, once the column types have been read.
  query_.Clear();
  const std::string insert = "insert into " + table + " (" + columns + ") values (" + values + ")";
  if (!connection_->ExecuteParams(insert, params)) {
    LogStatementError(probe, connection_->LastError());
    return kExecFailed;
  }
  return kExecOk;
}

// ---------------------------------------------------------------------------
// Packaged answers and the document archive

void TQueryProxy::NotAvailable(const TRequest& request, TResultInfo& result) {
  // Fails with the operation's name in the error text.
  lastError_ = std::string("该操作尚未提供: ") + std::string(OperationName(request.operation));
  Fail(result, kErrorFailed, true);
}

}  // namespace scr
