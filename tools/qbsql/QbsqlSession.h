#pragma once
// One connection of qbsql to a data service: connects and shakes hands, lists and
// opens instances, and runs SQL with the workbench's rule (text whose first word
// begins with "select" runs as a query, other text as a statement). After a lost
// connection the next operation connects again and reopens the instance.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/DbProxySvBridge.h"
#include "client/ResultTable.h"
#include "client/TlsSettings.h"
#include "client/XmlQuery.h"

namespace scr::qbsql {

struct StatementOutcome {
  bool ok = false;
  bool isQuery = false;  // sent as SELECT; the rows are in Table()
  int code = 0;          // 0, the service's error code, or a transport code
  std::string error;     // the service's error text, or a description of the code
  double elapsedMs = 0;  // from sending the request to the end of reading the answer
};

class QbsqlSession {
 public:
  explicit QbsqlSession(int timeoutMs);
  ~QbsqlSession();
  QbsqlSession(const QbsqlSession&) = delete;
  QbsqlSession& operator=(const QbsqlSession&) = delete;

  // The transport of the connections to come; false with the reason in error when
  // a file of the settings cannot be used.
  bool UseTls(const TTlsSettings& settings, std::string& error);
  // Connects and shakes hands. False with the reason in error.
  bool Connect(const std::string& host, const std::string& port, std::string& error);
  // Says goodbye (DISCONNECT) and closes the connection.
  void Disconnect();
  bool IsConnected() const { return bridge_.IsConnected(); }
  // How the requests' bodies are compressed.
  void SetCompressLevel(CompressLevel level) { bridge_.SetCompressLevel(level); }
  const std::string& Host() const { return host_; }
  const std::string& Port() const { return port_; }

  bool ListInstances(std::vector<std::string>& names, std::string& error);
  bool OpenInstance(const std::string& instance, const std::string& user,
                    const std::string& password, std::string& error);
  // The instance opened last ("" before the first).
  const std::string& Instance() const { return instance_; }
  const std::string& User() const { return user_; }

  StatementOutcome Run(std::string_view sql);
  // A query whose rows go to rows while the answer arrives (Table() stays as it
  // was); they are good only when the outcome is.
  StatementOutcome RunQuery(std::string_view sql, const RowStreamReader::BatchSink& rows);
  const ResultTable& Table() const { return query_->ResultSet(); }
  // The query object for document transfers, connected again when the connection
  // was lost; null with error set when there is no connection.
  TXmlQuery* TransferQuery(std::string& error);

  // The workbench's rule: the text, blanks and leading comments skipped, begins
  // with "select" in any letter case.
  static bool IsQuery(std::string_view sql);

 private:
  // Runs one request (connecting again first when needed) and times it.
  StatementOutcome Execute(bool isQuery, const std::function<int()>& request);
  // Connects again (and reopens the instance) after the connection was lost.
  bool EnsureConnected(std::string& error);
  bool Handshake(std::string& error);
  // Whether the service has closed the connection since the last answer.
  bool PeerClosed();

  TdbProxySvBridge bridge_;
  std::unique_ptr<TXmlQuery> query_;
  std::string host_;
  std::string port_;
  std::string instance_;
  std::string user_;
  std::string password_;
  bool everConnected_ = false;
};

}  // namespace scr::qbsql
