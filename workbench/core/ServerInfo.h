#pragma once
// One connected data service: its settings, the instance names it reported, and
// the connection with its query object and request thread. Shared: a record lives
// as long as any window, dialog or runner still uses its connection.
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

#include "client/DbProxySvBridge.h"
#include "client/TlsSettings.h"
#include "client/XmlQuery.h"
#include "workbench/core/RequestThread.h"

class TServerInfo {
 public:
  static constexpr int kTimeOut = 300000;

  TServerInfo(QString id, QString host);
  ~TServerInfo();

  QString id;
  QString host;
  QString port;
  QString user;
  QString password;
  QString defaultInstance;

  QStringList Instances() const;
  // Replaces the instance names by the lines of text.
  void SetInstances(const QString& text);

  bool HandshakeDone() const { return handshakeDone_; }
  void SetHandshakeDone(bool done) { handshakeDone_ = done; }
  // Counts the connects of the bridge: an instance opened under an earlier count is
  // no longer open.
  int ConnectionCount() const { return connections_; }

  scr::TdbProxySvBridge& Bridge() { return bridge_; }
  scr::TXmlQuery& Query() { return query_; }
  TRequestThread& Thread() { return thread_; }

  // The transport of the connects to come; settings whose files cannot be used make
  // every connect fail (nothing goes out in the clear instead).
  void SetTls(const scr::TTlsSettings& settings);
  const std::string& TlsError() const { return tlsError_; }

  // On the request thread: connects the bridge, shakes hands and fetches the
  // instance list (lines); false when the connect failed. handshake tells whether
  // the handshake succeeded; failure, when given, why the connect or the handshake
  // failed.
  bool ConnectAndList(QString& instanceLines, bool& handshake, QString* failure = nullptr);

 private:
  mutable std::mutex mutex_;
  QStringList instances_;
  std::atomic<bool> handshakeDone_ = false;
  std::atomic<int> connections_ = 0;
  std::string tlsError_;
  scr::TdbProxySvBridge bridge_;
  scr::TXmlQuery query_;
  // Last: joined before the connection it uses goes away.
  TRequestThread thread_;
};
