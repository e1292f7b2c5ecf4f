#pragma once
// The request executor of one connection worker: it opens the instance a client
// asks for on its own database connection and runs the client's statements there.
// One executor serves the worker's clients one after the other; Reset() starts
// every new client from nothing (no instance, no user, no archive root).
//
// Every operation turns failures into a result code, a log line and the last
// error text; nothing throws out of ExecuteRequest but allocation failures.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TcpDeliveryRate.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbResultSet.h"
#include "protocol/Operation.h"
#include "service/ChunkPrebuilder.h"
#include "service/ChunkedFile.h"
#include "service/ServiceMetrics.h"
#include "service/UploadState.h"

namespace scr {

class DbConnection;
class RecordSetWriter;
class TBroadMessage;
class TInstance;
class TInstanceCollection;
class TPrdCollection;
class TRequest;
class TResultInfo;
class TSeaPrd;
class TUserInfoHandler;

class TQueryProxy {
 public:
  // Command time-out of every statement, seconds.
  static constexpr int kCommandTimeoutSeconds = 300;
  // Poll step of WaitTransactionEnd, milliseconds.
  static constexpr int kTransactionPollMs = 20;
  // Rows per batch of a streamed query: a batch's values stay in the caches
  // while they are written.
  static constexpr size_t kBatchRows = 1024;

  // ExecCommand and ExecParamUpdate.
  static constexpr int kExecOk = 0;
  static constexpr int kExecNotConnected = 255;
  static constexpr int kExecFailed = 254;
  // OpenQuery and ExecParamInsert.
  static constexpr int kOpenOk = 0;
  static constexpr int kOpenNotConnected = -1;
  static constexpr int kOpenFailed = -2;

  // statementTimeoutMs bounds the wait for a transaction still open on the
  // connection (TimeOut of the parameters).
  TQueryProxy(TInstanceCollection& instances, TUserInfoHandler& users, int statementTimeoutMs);
  ~TQueryProxy();
  TQueryProxy(const TQueryProxy&) = delete;
  TQueryProxy& operator=(const TQueryProxy&) = delete;

  // The main status message and the worker's slot number as text.
  void SetStatus(std::shared_ptr<TBroadMessage> message, std::string slotText);
  // The service's counters (null: nothing counted): the open instance's database
  // connection, its errors and the outcome of its last contact.
  void SetMetrics(TServiceMetrics* metrics) { metrics_ = metrics; }
  // The client connection's delivery rate, for the coding of a download's blocks.
  void SetWireRate(std::function<std::optional<TcpDeliveryRate>()> rate) {
    wireRate_ = std::move(rate);
  }
  // The counters of the instance open for the client; null when none or not counted.
  TServiceMetrics::InstanceCounters* InstanceMetrics() const { return instanceMetrics_; }
  // A new client: closes the connection and forgets the instance, the user, the
  // archive root, the local id and the last request.
  void Reset();

  // Runs one request; the result is built when the operation built it itself.
  std::unique_ptr<TResultInfo> ExecuteRequest(const TRequest& request);

  bool OpenInstance(const std::string& name, const std::string& user, bool oraOleDb,
                    const std::string& password);
  bool ConnectDatabase(const std::string& database, const std::string& user, bool oraOleDb,
                       int kind, const std::string& server, const std::string& password);
  bool Reconnect();
  // Removes an unfinished upload's temporary copy and ends a chunk series.
  void DropUnfinished();
  // Cancels the statement running on the connection; callable from any thread.
  void CancelRunning();
  // True when the connection is still inside a transaction after waiting up to the
  // statement time-out.
  bool WaitTransactionEnd();

  int ExecCommand(std::string_view sql);
  int ExecCommand(std::string_view sql, int64_t& rowsAffected);
  // Runs a query and keeps its whole result open for the caller (CloseQuery).
  int OpenQuery(std::string_view sql);
  // Runs a query whose rows go to onBatch in batches while they come, nothing of it
  // held (DbConnection::QueryBatches); batch has the columns, also for no rows. Codes
  // and reconnecting as OpenQuery's; once rows have been handed over, a failure is
  // not retried.
  int StreamQuery(std::string_view sql, DbResultSet& batch,
                  const DbConnection::BatchReader& onBatch);
  // StreamQuery writing the rows into writer (Query() then holds the columns).
  int WriteQuery(std::string_view sql, RecordSetWriter& writer);
  void CloseQuery();
  const DbResultSet& Query() const { return query_; }
  // Ends the recordset written into writer and builds result; false (nothing
  // written, nothing built) when the query had no rows.
  bool BuildRecordSet(RecordSetWriter& writer, TResultInfo& result);
  // Both run under the one transaction lock of the process.
  bool RunTransaction(const std::vector<std::string>& statements);
  bool RunDoubleTransaction(const std::vector<std::string>& statements);
  int ExecParamInsert(const TRequest& request);
  int ExecParamUpdate(const TRequest& request, int64_t& rowsAffected);
  // Reconnects with the Oracle provider that takes large objects, then AppendRow.
  int InsertByRow(const TRequest& request);
  // Appends one row to the request's destination table (params dest), one column
  // per request parameter, on the current connection. The table and column names
  // go into the statement as identifiers, the values as parameters.
  int AppendRow(const TRequest& request);

  // Follow-up packages of a chunked answer, sent by the worker after the first one.
  bool HasMoreChunks();
  std::unique_ptr<TResultInfo> NextChunk();
  // The client went away in the middle of a chunked answer: the series ends.
  void AbandonChunks();
  const ChunkedFile& Chunks() const { return chunks_; }

  // Folder of upload files and packaged answers: the program's folder + "../temp"
  // unless set. It must exist; the executor does not create it.
  // The temporary folder of uploads and packaged answers: temp/ beside the program's folder.
  static std::filesystem::path DefaultTempFolder();
  void SetTempFolder(std::filesystem::path folder) { tempFolder_ = std::move(folder); }
  const std::filesystem::path& TempFolder() const { return tempFolder_; }
  // The package file of this worker for the open instance: the worker's slot is
  // part of the name, so no two workers share one.
  std::filesystem::path PackageFilePath() const;
  // The scheme trees of the open instance; null before an instance is open.
  const TPrdCollection* SchemeTrees() const { return schemeTrees_.get(); }
  // The tree chosen by the last SELECT_PRD (its root rows stay open); null before.
  const TSeaPrd* ChosenTree() const { return chosenTree_; }

  const std::string& LastError() const { return lastError_; }
  const std::string& CurrentUser() const { return currentUser_; }
  const std::string& ArchiveRoot() const { return archiveRoot_; }
  const std::string& LocalId() const { return localId_; }
  const std::string& SlotText() const { return slotText_; }
  bool DisconnectRequested() const { return disconnect_; }
  void ClearDisconnect() { disconnect_ = false; }
  Operation LastOperation() const { return lastOperation_; }
  // The instance open for the current client; null before a successful OPEN_INSTANCE.
  const TInstance* CurrentInstance() const { return instance_; }
  std::string InstanceName() const;
  // The executor's connection (null before the first connect), for the worker's
  // own statements and for tests.
  DbConnection* Connection() const { return connection_.get(); }
  const std::string& ConnectionText() const { return connectionText_; }

 private:
  struct LastRequest {
    Operation operation = kOpInsert;
    std::string verifyCode;
    std::string fileName;
  };
  struct OracleLogin {
    std::string database;
    std::string user;
    std::string password;
  };

  bool IsConnected() const;
  int DatabaseKind() const;
  // Answers FAIL / -2 when no instance is open; false then.
  bool RequireInstance(TResultInfo& result) const;
  void Fail(TResultInfo& result, int code, bool withErrorText) const;
  void Succeed(TResultInfo& result) const;
  void LogStatementError(std::string_view sql, const std::string& message);
  // After a request on the open instance: its database answered, unless a failure
  // was counted or the connection's last operation lost it.
  void ContactSucceeded();
  // The instance's database could not be reached (reason).
  void ContactFailed(TServiceMetrics::InstanceCounters* instance, const std::string& reason);
  // The worker's connection counts for instance, or (null) for none.
  void HoldConnectionFor(TServiceMetrics::InstanceCounters* instance);

  void ExecStatement(const TRequest& request, TResultInfo& result);
  void ExecSelect(const TRequest& request, TResultInfo& result);
  void ExecTransaction(const TRequest& request, TResultInfo& result);
  void ExecDoubleTransaction(const TRequest& request, TResultInfo& result);
  void ExecOpenInstance(const TRequest& request, TResultInfo& result);
  void ExecParamStatement(const TRequest& request, TResultInfo& result);

  // Packaged answers and the document archive come with their own operations.
  void SelectPackage(const TRequest& request, TResultInfo& result);
  void SelectPrd(const TRequest& request, TResultInfo& result);
  void BeginUpload(const TRequest& request, TResultInfo& result);
  void WriteUpload(const TRequest& request, TResultInfo& result);
  void FinishUpload(const TRequest& request, TResultInfo& result);
  // Logs why an upload failed to be written or filed.
  void UploadFailed(const TRequest& request, const std::string& why);
  void BeginDownload(const TRequest& request, TResultInfo& result);
  // FILE_SEND_FINISH: load mode 0, and load modes 1 to 3 (docId in: the request's,
  // out: the id the document was filed under).
  bool FilePlainUpload(const TRequest& request, const std::filesystem::path& upload);
  bool FileDocumentUpload(int mode, const std::filesystem::path& upload, const std::string& name,
                          std::string& docId);
  void NotAvailable(const TRequest& request, TResultInfo& result);

  void ChooseArchiveRoot(const TInstance& instance);
  void BuildSchemeTrees(const TInstance& instance);
  // Writes the tree's open root rows with their details into the package file and
  // starts its chunks.
  bool SaveSchemePackage(TSeaPrd& tree);
  // The first answer of a packaged result: success with the package's size, or the
  // save failure; the recordset head with the row count.
  void AnswerPackaged(TResultInfo& result, int64_t rowCount, bool saved);
  // Ends the series of follow-ups, if any, with what was built for it.
  void EndChunks();
  bool StartChunks(const std::filesystem::path& file, std::string& error);
  // Reconnects when needed; false (logged) when the database stays away.
  bool EnsureConnected();
  // The writer's columns from rows: added the first time, then their types and
  // sizes as the rows so far settled them.
  static void SetColumns(const DbResultSet& rows, RecordSetWriter& writer);
  void WriteRows(const DbResultSet& rows, RecordSetWriter& writer) const;

  TInstanceCollection& instances_;
  TUserInfoHandler& users_;
  int statementTimeoutMs_;
  std::shared_ptr<TBroadMessage> status_;
  std::string slotText_;

  std::unique_ptr<DbConnection> connection_;
  // Held where connection_ is replaced and by CancelRunning from another thread.
  std::mutex connectionMutex_;
  std::string connectionText_;
  DbResultSet query_;
  const TInstance* instance_ = nullptr;
  OracleLogin oracleLogin_;

  std::string lastError_;
  std::string currentUser_;
  std::string archiveRoot_;
  std::string localId_;
  bool disconnect_ = false;
  Operation lastOperation_ = kOpInsert;
  LastRequest lastRequest_;

  std::filesystem::path tempFolder_;
  ChunkedFile chunks_;
  // Follow-ups of the running SELECT_PACKAGE built while its file was written.
  std::unique_ptr<ChunkPrebuilder> prebuilt_;
  UploadState upload_;
  std::unique_ptr<TPrdCollection> schemeTrees_;
  TSeaPrd* chosenTree_ = nullptr;

  TServiceMetrics* metrics_ = nullptr;
  std::function<std::optional<TcpDeliveryRate>()> wireRate_;
  TServiceMetrics::InstanceCounters* instanceMetrics_ = nullptr;  // of instance_
  TServiceMetrics::InstanceCounters* connectionCountedFor_ = nullptr;
  bool contactFailed_ = false;  // during the current request
};

}  // namespace scr
