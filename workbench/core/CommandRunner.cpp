/*
 * Runs a query window's commands against one server record and its query object. Each public
 * method first calls Prepare, which reconnects a dropped bridge and opens the login's instance,
 * then sends one timed request, then calls Finish, which records the connection count and the
 * cancel state and sets a user-facing error text. The error text comes from a Describe callback,
 * so each command words its failures its own way. A returned table is moved out of the query
 * object, and both result sets are reset after each request.
 */
#include "workbench/core/CommandRunner.h"

#include <QElapsedTimer>
#include <filesystem>

#include "client/XmlQuery.h"
#include "workbench/core/ConnectFailure.h"
#include "workbench/core/FailureText.h"
#include "workbench/core/ServerInfo.h"

// Returns false in three cases: the reconnect fails (code kNotConnected, with the failure text), a
// fresh connection arrives without a login to open (needLogin, so the window can ask for one), or
// the instance refuses to open.
bool TCommandRunner::Prepare(const TLogin& login, TCommandOutcome& outcome) {
  if (!server_.Bridge().IsConnected()) {
    bool handshake = false;
    QString failure;
    if (!server_.ConnectAndList(outcome.instanceLines, handshake, &failure)) {
      outcome.reconnectFailed = true;
      outcome.errorText = failure;
      outcome.code = scr::TXmlQuery::kNotConnected;
      return false;
    }
    outcome.reconnected = true;
    // The server's instance list is replaced only when the reconnect completed a handshake.
    if (handshake) server_.SetInstances(outcome.instanceLines);
    if (!login.open) {
      outcome.needLogin = true;
      return false;
    }
  }
  if (login.open) {
    if (!query_.OpenInstance(login.instance, login.user, login.password)) {
      outcome.openFailed = true;
      outcome.errorText = OpenFailureReason(query_);
      // outcome.code is still 0 here, so Finish leaves OpenFailureReason's text in place and only
      // adds the connection count and cancel state.
      Finish(outcome, QueryFailure());
      return false;
    }
    outcome.opened = true;
  }
  return true;
}

TCommandRunner::Describe TCommandRunner::QueryFailure() const {
  // The failure-text helper is captured by value when the Describe is built, not when it is
  // called.
  return [text = scr::TFailureText::Of(server_)](int code, const QString& serviceText) {
    return serviceText.isEmpty() ? text.Query(code) : serviceText;
  };
}

void TCommandRunner::Finish(TCommandOutcome& outcome, const Describe& describe) {
  outcome.connection = server_.ConnectionCount();
  outcome.cancelled = server_.Bridge().AbortRequested();
  // The aborted wait left the stream out of step: the connection is dropped before
  // the window hears of the cancel, so its next command connects again.
  if (outcome.cancelled) server_.Bridge().Disconnect();
  if (outcome.code != 0) {
    // A response without an error text is explained by the code, never by the text
    // of an earlier response.
    outcome.errorText = describe(outcome.code, QString::fromStdString(query_.Result().errorText));
  }
}

TCommandOutcome TCommandRunner::Run(const TLogin& login, TRequestKind kind,
                                    const std::string& sql) {
  TCommandOutcome outcome;
  if (!Prepare(login, outcome)) {
    // Some of Prepare's exits skip Finish, so the connection count is set here as well.
    outcome.connection = server_.ConnectionCount();
    return outcome;
  }
  QElapsedTimer clock;
  clock.start();
  // Clearing the text before the request is what keeps an earlier response's text out of Finish's
  // message.
  query_.Result().errorText.clear();
  switch (kind) {
    case TRequestKind::Select:
      outcome.code = query_.Select(sql);
      if (outcome.code == 0)
        outcome.table = std::make_shared<scr::ResultTable>(std::move(query_.ResultSet()));
      break;
    case TRequestKind::SelectPackage:
      outcome.code = query_.SelectPackage(sql);
      if (outcome.code == 0)
        outcome.table = std::make_shared<scr::ResultTable>(std::move(query_.PackageSet()));
      break;
    case TRequestKind::ExecSql:
      outcome.code = query_.ExecSql(sql);
      break;
  }
  // Both sets are reset whichever kind ran, so neither a moved-from set nor an unused one carries
  // rows into the next request.
  query_.ResultSet().Reset();
  query_.PackageSet().Reset();
  // The time is read before Finish, so the disconnect that follows a cancel is not counted.
  outcome.elapsedMs = clock.elapsed();
  Finish(outcome, QueryFailure());
  return outcome;
}

TCommandOutcome TCommandRunner::Open(const TLogin& login) {
  TCommandOutcome outcome;
  // When Prepare fails, its outcome is returned as Prepare left it, and the count is set again
  // either way.
  if (Prepare(login, outcome)) Finish(outcome, QueryFailure());
  outcome.connection = server_.ConnectionCount();
  return outcome;
}

TCommandOutcome TCommandRunner::SendFile(const TLogin& login, const std::string& file,
                                         const std::string& docId, int loadMode,
                                         const Progress& progress) {
  TCommandOutcome outcome;
  if (!Prepare(login, outcome)) {
    outcome.connection = server_.ConnectionCount();
    return outcome;
  }
  QElapsedTimer clock;
  clock.start();
  query_.Result().errorText.clear();
  outcome.code = query_.SendFile(file, "", docId, loadMode, false, progress);
  outcome.elapsedMs = clock.elapsed();
  // The document id is read from the result only on success.
  if (outcome.code == 0) outcome.docId = QString::fromStdString(query_.Result().docId);
  // A failure without a service text names the file that was being sent.
  Finish(outcome, [text = scr::TFailureText::Of(server_), file = QString::fromStdString(file)](
                      int code, const QString& serviceText) {
    return serviceText.isEmpty() ? text.Send(code, file) : serviceText;
  });
  return outcome;
}

TCommandOutcome TCommandRunner::LoadFile(const TLogin& login, const std::string& docId,
                                         const std::string& folder, const Progress& progress) {
  TCommandOutcome outcome;
  if (!Prepare(login, outcome)) {
    outcome.connection = server_.ConnectionCount();
    return outcome;
  }
  QElapsedTimer clock;
  clock.start();
  query_.Result().errorText.clear();
  std::string localPath;
  outcome.code = query_.LoadFile(docId, 3, 1, folder, localPath, progress);
  outcome.elapsedMs = clock.elapsed();
  // The path and extension are filled in even when the download failed.
  outcome.localPath = QString::fromStdString(localPath);
  outcome.extension = QString::fromStdString(query_.Reader().FileExtension());
  if (outcome.code != 0) {
    // Nothing partial is left behind: the part file of a failed or cancelled download
    // goes (a name that is not a plain file name was never written).
    const std::filesystem::path name(query_.Reader().FileDocId() + ".part");
    std::error_code ignored;
    // The name counts as a plain file name only when its filename part is the whole path, so an id
    // containing a directory part, such as "../x" or "a/b", never reaches remove. The error_code
    // overload keeps a missing file from throwing.
    if (name.has_filename() && name.filename() == name)
      std::filesystem::remove(std::filesystem::path(folder) / name, ignored);
  }
  // Unlike the other commands, Load is given both the service text and the document id and decides
  // the wording itself.
  Finish(outcome,
         [text = scr::TFailureText::Of(server_), id = QString::fromStdString(docId)](
             int code, const QString& serviceText) { return text.Load(code, id, serviceText); });
  return outcome;
}
