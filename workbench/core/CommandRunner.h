#pragma once
// The part of a query window's commands that runs on the server's request thread:
// connect again when the connection was dropped, open the instance when asked,
// send the request, and take the result table out of the query object (moved,
// not copied). Returns everything the window shows afterwards.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/ResultTable.h"
#include "workbench/core/CommandRequest.h"

class TServerInfo;
namespace scr {
class TXmlQuery;
}

struct TLogin {
  bool open = false;  // open the instance before the request
  std::string instance;
  std::string user;
  std::string password;
};

struct TCommandOutcome {
  bool reconnected = false;
  bool reconnectFailed = false;
  QString instanceLines;   // the instance list after a reconnect
  bool needLogin = false;  // the connection was new and no login was given
  bool opened = false;
  bool openFailed = false;
  int connection = 0;  // the server's connection count after the exchange
  bool cancelled = false;
  int code = 0;
  QString errorText;  // the service's text, or what the code means (also of a failed reconnect)
  qint64 elapsedMs = 0;
  // Row-returning requests that succeeded.
  std::shared_ptr<scr::ResultTable> table;
  // Document transfers.
  QString docId;
  QString extension;
  QString localPath;
};

class TCommandRunner {
 public:
  TCommandRunner(TServerInfo& server, scr::TXmlQuery& query) : server_(server), query_(query) {}

  TCommandOutcome Run(const TLogin& login, TRequestKind kind, const std::string& sql);
  // Connects again when needed and opens the instance of the login; sends nothing else.
  TCommandOutcome Open(const TLogin& login);
  using Progress = std::function<void(int64_t done, int64_t total)>;
  TCommandOutcome SendFile(const TLogin& login, const std::string& file, const std::string& docId,
                           int loadMode, const Progress& progress);
  TCommandOutcome LoadFile(const TLogin& login, const std::string& docId, const std::string& folder,
                           const Progress& progress);

 private:
  // Connects again and opens the instance as needed; false when the request must
  // not be sent (the outcome says why).
  bool Prepare(const TLogin& login, TCommandOutcome& outcome);
  // describe: the user's text for the result code and the service's error text.
  using Describe = std::function<QString(int code, const QString& serviceText)>;
  void Finish(TCommandOutcome& outcome, const Describe& describe);
  // The service's text where it gave one, else the code's description.
  Describe QueryFailure() const;

  TServerInfo& server_;
  scr::TXmlQuery& query_;
};
