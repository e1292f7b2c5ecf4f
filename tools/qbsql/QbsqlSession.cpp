/*
 * Wraps one bridge connection and the XML query object built on it. Connect records host and port
 * before trying, so EnsureConnected can later connect again. OpenInstance records instance, user
 * and password only on success, so a reconnect reopens the last instance that opened. Every
 * request goes through Execute, which calls EnsureConnected, clears the last error text, times the
 * request and turns a non-zero code into a message.
 */
#include "tools/qbsql/QbsqlSession.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "client/CodeDescription.h"
#include "client/SqlText.h"
#include "common/StringUtil.h"
#include "platform/TlsContext.h"
#include "tools/qbsql/StatementSplitter.h"

namespace scr::qbsql {
namespace {

// Gives advice for the common socket failures; otherwise it returns the OS error text, or the raw
// code when there is no errno.
std::string SocketFailure(const TcpSocket& socket) {
  switch (socket.LastError()) {
    case kSockConnRefused:
      return "connection refused (is the service running on that port?)";
    case kSockHostNotFound:
      return "unknown host or bad port";
    case kSockTimedOut:
      return "timed out";
    case kSockTlsCertificate:
      return "the service's certificate was not accepted (" + socket.TlsFailure() + ")";
    case kSockTlsFailed:
      return "TLS handshake failed (" + socket.TlsFailure() + "; is it the service's TLS port?)";
    default:
      break;
  }
  if (socket.SystemErrno() != 0) return std::strerror(socket.SystemErrno());
  return "socket error " + std::to_string(socket.LastError());
}

}  // namespace

QbsqlSession::QbsqlSession(int timeoutMs) : query_(std::make_unique<TXmlQuery>(bridge_)) {
  bridge_.SetTimeOut(timeoutMs);
}

QbsqlSession::~QbsqlSession() {
  Disconnect();
}

bool QbsqlSession::UseTls(const TTlsSettings& settings, std::string& error) {
  std::shared_ptr<const TlsContext> context = settings.MakeContext(error);
  // Under mode Disable a null context is not an error and is handed to the bridge as it is.
  if (!context && settings.mode != TTlsSettings::Mode::Disable) return false;
  bridge_.SetTls(std::move(context));
  return true;
}

bool QbsqlSession::Connect(const std::string& host, const std::string& port, std::string& error) {
  host_ = host;
  port_ = port;
  if (!bridge_.Connect(host, port)) {
    error = "cannot connect to " + host + ":" + port + ": " + SocketFailure(bridge_.Socket());
    return false;
  }
  // This is set before the handshake: once TCP has connected, later operations may reconnect even
  // if this handshake fails.
  everConnected_ = true;
  return Handshake(error);
}

bool QbsqlSession::Handshake(std::string& error) {
  if (query_->ShakeHand()) return true;
  error = "no handshake answer from " + host_ + ":" + port_ + " (is it a data service?)";
  bridge_.Disconnect();
  return false;
}

void QbsqlSession::Disconnect() {
  if (!bridge_.IsConnected()) return;
  query_->SendDisconnect();
  bridge_.Disconnect();
}

bool QbsqlSession::PeerClosed() {
  // Between requests the service sends nothing: a readable socket means it closed
  // the connection (idle limit, stop); bytes that do arrive are stray and dropped.
  TcpSocket& socket = bridge_.Socket();
  if (!socket.CanRead(0)) return false;
  char scratch[512];
  // Drains with a zero timeout until a receive returns nothing more; the last error then decides
  // whether the peer closed.
  while (socket.RecvBuffer(scratch, sizeof scratch, 0) > 0) {
  }
  return IsConnectionLost(socket.LastError());
}

bool QbsqlSession::EnsureConnected(std::string& error) {
  if (bridge_.IsConnected() && !PeerClosed()) return true;
  if (!everConnected_) {
    error = "not connected";
    return false;
  }
  // Closes the stale socket directly, not through Disconnect, which would first send a goodbye on
  // it.
  bridge_.Disconnect();
  if (!bridge_.Connect(host_, port_)) {
    error = "connection lost; connecting again to " + host_ + ":" + port_ +
            " failed: " + SocketFailure(bridge_.Socket());
    return false;
  }
  if (!Handshake(error)) return false;
  // With no instance opened yet, a fresh handshake is all a reconnect needs.
  if (instance_.empty()) return true;
  if (!query_->OpenInstance(instance_, user_, password_)) {
    error = "connection lost; reopening instance \"" + instance_ + "\" failed";
    return false;
  }
  return true;
}

bool QbsqlSession::ListInstances(std::vector<std::string>& names, std::string& error) {
  names.clear();
  if (!EnsureConnected(error)) return false;
  // The code is primed to -1, so an answer that never sets it counts as a failure.
  query_->Result().errorCode = -1;
  std::string list;
  query_->GetInstanceList(list);
  if (query_->Result().errorCode != 0) {
    error = "the instance list could not be read";
    return false;
  }
  if (!list.empty()) names = Split(list, ",");
  return true;
}

bool QbsqlSession::OpenInstance(const std::string& instance, const std::string& user,
                                const std::string& password, std::string& error) {
  if (!EnsureConnected(error)) return false;
  query_->Result().errorText.clear();
  if (!query_->OpenInstance(instance, user, password)) {
    // The answer carries no reason; the instance list tells the likely one.
    error = "cannot open instance \"" + instance + "\": ";
    // Asks for the instance list only when needed. It is true only if the list was read and no
    // name matches case-insensitively, so a failed list read never blames the name.
    const auto unknownName = [&] {
      std::vector<std::string> names;
      std::string listError;
      return ListInstances(names, listError) &&
             std::none_of(names.begin(), names.end(),
                          [&](const std::string& name) { return IEquals(name, instance); });
    };
    if (!bridge_.IsConnected()) {
      error += "the connection was lost";
    } else if (unknownName()) {
      error += "the service has no instance of that name (\\l lists them)";
    } else if (user.empty()) {
      error += "it needs a logon (-U USER), or its database cannot be opened";
    } else {
      error += "the logon of user \"" + user +
               "\" was refused (unknown user, wrong password or not allowed on this "
               "instance), or its database cannot be opened";
    }
    return false;
  }
  // These are saved only on success, so after a failed open, reconnects still reopen the previous
  // instance.
  instance_ = instance;
  user_ = user;
  password_ = password;
  return true;
}

bool QbsqlSession::IsQuery(std::string_view sql) {
  return IStartsWith(SkipLeadingComments(sql), "select");
}

TXmlQuery* QbsqlSession::TransferQuery(std::string& error) {
  return EnsureConnected(error) ? query_.get() : nullptr;
}

StatementOutcome QbsqlSession::Run(std::string_view sql) {
  const bool query = IsQuery(sql);
  // IsQuery picks the request: "  Select * from t" goes to Select, "update t set a = 1" to
  // ExecSql.
  return Execute(query, [&] { return query ? query_->Select(sql) : query_->ExecSql(sql); });
}

StatementOutcome QbsqlSession::RunQuery(std::string_view sql,
                                        const RowStreamReader::BatchSink& rows) {
  return Execute(true, [&] { return query_->SelectRows(sql, rows); });
}

StatementOutcome QbsqlSession::Execute(bool isQuery, const std::function<int()>& request) {
  StatementOutcome outcome;
  outcome.isQuery = isQuery;
  if (!EnsureConnected(outcome.error)) {
    // Reports the transport code kNotConnected with the reconnect error; elapsedMs stays 0.
    outcome.code = TXmlQuery::kNotConnected;
    return outcome;
  }
  // Clears the previous error text so a stale message is not reported for this request.
  query_->Result().errorText.clear();
  const auto start = std::chrono::steady_clock::now();
  outcome.code = request();
  outcome.elapsedMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  outcome.ok = outcome.code == 0;
  if (!outcome.ok) {
    outcome.error = query_->Result().errorText;
    // When the service gave no text, the code's description is used instead.
    if (outcome.error.empty()) outcome.error = DescribeQueryCode(outcome.code);
  }
  return outcome;
}

}  // namespace scr::qbsql
