#pragma once
// What a failed exchange with a data service means, said to the user in Chinese with
// what to do about it: the service that cannot be reached (host, port and the
// system's reason), the wait that ran out (and which time-out), a damaged or
// out-of-step answer, a file that cannot be sent or fetched. The command-line
// client keeps its own English descriptions.
#include <QString>
#include <string>

class TServerInfo;

namespace scr {

class TFailureText {
 public:
  TFailureText(QString host, QString port, int timeOutMs);
  // The service's host and port and the wait of its connection.
  static TFailureText Of(TServerInfo& server);

  // The connect failed; socketError is the socket's code (10050 …), systemErrno
  // the system's for kSockOther.
  QString Unreachable(int socketError, int systemErrno, const std::string& tlsFailure = {}) const;
  // A request's result code (TXmlQuery / TdbProxySvBridge codes).
  QString Query(int code) const;
  // The result code of an upload of the file.
  QString Send(int code, const QString& file) const;
  // The result code of fetching the document, with the service's text when it gave
  // one (a document or version it does not hold).
  QString Load(int code, const QString& docId, const QString& serviceText = {}) const;

 private:
  QString Service() const;

  QString host_;
  QString port_;
  int timeOutMs_;
};

}  // namespace scr
