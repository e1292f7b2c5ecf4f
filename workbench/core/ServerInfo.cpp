/*
 * Holds one server's connection state and connects it. The query and the request thread are built
 * on the record's own bridge, the instance list sits behind a mutex, and a TLS setup error
 * recorded by SetTls blocks every later connect.
 */
#include "workbench/core/ServerInfo.h"

#include "workbench/core/ConnectFailure.h"
#include "workbench/core/FailureText.h"

TServerInfo::TServerInfo(QString id_, QString host_)
    : id(std::move(id_)), host(std::move(host_)), query_(bridge_), thread_(bridge_) {
  bridge_.SetTimeOut(kTimeOut);
}

TServerInfo::~TServerInfo() {
  // Whoever gave the record up cancelled its requests first; what was posted since
  // (a goodbye) still goes out.
  thread_.Finish();
}

QStringList TServerInfo::Instances() const {
  std::lock_guard lock(mutex_);
  return instances_;
}

void TServerInfo::SetInstances(const QString& text) {
  QStringList lines = text.split('\n', Qt::SkipEmptyParts);
  for (QString& line : lines) line = line.trimmed();
  // Lines that held only blanks are empty after trimming and are removed here, so "a\n  \nb" gives
  // a and b.
  lines.removeAll(QString());
  std::lock_guard lock(mutex_);
  instances_ = lines;
}

void TServerInfo::SetTls(const scr::TTlsSettings& settings) {
  tlsError_.clear();
  bridge_.SetTls(settings.MakeContext(tlsError_));
}

bool TServerInfo::ConnectAndList(QString& instanceLines, bool& handshake, QString* failure) {
  instanceLines.clear();
  handshake = false;
  if (!tlsError_.empty() || !bridge_.Connect(host.toStdString(), port.toStdString())) {
    if (failure) {
      const scr::TcpSocket& socket = bridge_.Socket();
      *failure = scr::TFailureText::Of(*this).Unreachable(
          socket.LastError(), socket.SystemErrno(),
          tlsError_.empty() ? socket.TlsFailure() : tlsError_);
    }
    return false;
  }
  // Counted only after a successful connect, even if the handshake then fails; the call still
  // returns true in that case.
  ++connections_;
  handshake = query_.ShakeHand();
  handshakeDone_ = handshake;
  if (handshake) {
    std::string list;
    query_.GetInstanceList(list);
    // The list arrives comma-separated, so "a,b" becomes two lines.
    instanceLines = QString::fromStdString(list).replace(',', '\n');
  } else if (failure) {
    *failure = HandshakeFailureReason(bridge_);
  }
  return true;
}
