/*
 * Turns conf.ini into dialog fields and back. Show loads a fresh TRegRecord into record_ and
 * copies it out, enciphering ServerIP and LoginPassword for display. Confirm runs its checks in
 * page order and stops at the first failure, then hands the network page to TNetworkParamCheck. It
 * then writes the fields into record_, saves against the loaded copy and works out whether the
 * service needs a restart. Settings the dialog does not carry, such as the database ones, pass
 * through unchanged from whatever record_ held before Confirm.
 */
#include "manager/core/ParamSetHandler.h"

#include <cerrno>
#include <cstring>

#include "common/LBCipher.h"
#include "manager/core/NetworkParamCheck.h"
#include "platform/ServiceAccount.h"

namespace scr {
namespace {

QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}
// Every text field is saved trimmed, so "  8080 " is stored as "8080".
std::string S(const QString& text) {
  return text.trimmed().toStdString();
}

// ServerIP and LoginPassword are shown as enciphered text, the same form Confirm later saves back
// through S.
QString Shown(const std::string& plain) {
  return Q(TLBCipher().EncipherText(plain));
}

// Trims before parsing, so " 42 " counts as 42; value is written even when parsing fails (then 0),
// and the return tells whether the text was a whole number.
bool IsInteger(const QString& text, qint64* value = nullptr) {
  bool ok = false;
  const qint64 v = text.trimmed().toLongLong(&ok);
  if (value) *value = v;
  return ok;
}

}  // namespace

ParamFields TParamSetHandler::Show() {
  // Resetting to a default record first keeps values from an earlier Show from surviving when
  // conf.ini lacks a key.
  record_ = TRegRecord{};
  record_.Load(paramFile_);
  ParamFields f;
  f.gsFlag = Q(record_.GSFlag);
  f.gsName = Q(record_.GSName);
  f.loginId = Q(record_.LoginID);
  f.port = Q(record_.TransPort);
  f.agentPort = Q(record_.AgentPort);
  f.serverIp = Shown(record_.ServerIP);
  f.loginPassword = Shown(record_.LoginPassword);
  f.runWithWindows = record_.RunWithWindows;
  f.startTransService = record_.StartTransService;
  f.startMin = record_.StartMin;
  f.remoteService = record_.RemoteService;
  f.maxFree = QString::number(record_.TransMaxWaitTime);
  f.timeOut = QString::number(record_.TimeOut);
  f.bufferSize = record_.Buffer_Size;
  f.minMem = record_.MinMem == 1;
  // The read-only limit shows MaxConnections, while Confirm saves this field's text back into
  // TransMaxLink.
  f.maxLink = QString::number(record_.MaxConnections);
  f.maxConnections = record_.MaxConnections;
  f.compressLevel = record_.CompressLevel.Level();
  f.firstPackageTimeout = record_.FirstPackageTimeout;
  f.maxConnectionsPerAddress = record_.MaxConnectionsPerAddress;
  f.bindAddress = Q(record_.TransBindAddress);
  f.tlsPort = Q(record_.TlsPort);
  f.tlsCertificate = Q(record_.TlsCertificate);
  f.tlsKey = Q(record_.TlsKey);
  f.tlsClientCA = Q(record_.TlsClientCA);
  return f;
}

TParamSetHandler::Outcome TParamSetHandler::Confirm(const ParamFields& f) {
  // Every failure carries ok and restart false; field names the control to focus, empty when none.
  auto fail = [](QString message, int page, const char* field = "") {
    return Outcome{false, std::move(message), page, false, QString::fromLatin1(field)};
  };
  const QString empty = QStringLiteral("不能为空！");
  const QString number = QStringLiteral("必须输入数值！");
  // The remote fields are required only with the remote service on; the first empty one in this
  // order fails, always focusing the remote-service checkbox rather than the empty field.
  if (f.remoteService) {
    const std::pair<const char*, const QString*> remote[] = {{"公司ＩＤ", &f.gsFlag},
                                                             {"远程代理服务器IP", &f.serverIp},
                                                             {"端    口", &f.agentPort},
                                                             {"最大超时时间(秒)", &f.timeOut},
                                                             {"登录用户", &f.loginId}};
    for (const auto& [label, value] : remote) {
      if (value->trimmed().isEmpty())
        return fail(QString::fromUtf8(label) + empty, kRemotePage, "ckbRemoteService");
    }
  }
  const QString portLabel = QStringLiteral("传输服务绑定的端口");
  if (f.port.trimmed().isEmpty()) return fail(portLabel + empty, kPortPage, "txt_port");
  qint64 port = 0;
  // 0 turns the plain port off; the network page's checks want a TLS port then.
  if (!IsInteger(f.port, &port) || port < 0 || port > 65535)
    return fail(portLabel + QStringLiteral("必须在1到65535之间！"), kPortPage, "txt_port");
  const QString linkLabel = QStringLiteral("服务器最大客户端数");
  if (f.maxLink.trimmed().isEmpty()) return fail(linkLabel + empty, kTransPage, "txt_maxlink");
  if (!IsInteger(f.maxLink)) return fail(linkLabel + number, kTransPage, "txt_maxlink");
  const QString freeLabel = QStringLiteral("客户端未请求的最大时间");
  if (f.maxFree.trimmed().isEmpty()) return fail(freeLabel + empty, kTransPage, "txt_maxfree");
  qint64 maxFree = 0;
  if (!IsInteger(f.maxFree, &maxFree)) return fail(freeLabel + number, kTransPage, "txt_maxfree");
  // kMaxTimeout times 1000 is 2147483000, under the int maximum 2147483647, so the seconds still
  // fit as milliseconds; 0 and 2147484 both fail.
  if (maxFree < 1 || maxFree > kMaxTimeout)
    return fail(freeLabel + QStringLiteral("必须在1到%1之间！").arg(kMaxTimeout), kTransPage,
                "txt_maxfree");
  const std::filesystem::path confFolder = paramFile_.parent_path();
  // The network checks run after every other page's checks and before anything is written;
  // relative TLS file names start in the parameter file's folder, and the account from
  // ServiceAccount::Of, when there is one, is the one whose access is checked.
  if (const auto failure = TNetworkParamCheck(confFolder, ServiceAccount::Of(confFolder))
                               .Check(f, kNetworkPage, kPortPage)) {
    // The network check's own field replaces the empty field that fail sets.
    Outcome outcome = fail(failure->message, failure->page);
    outcome.field = failure->field;
    return outcome;
  }

  // The record as loaded serves three uses: the save writes only service settings that differ from
  // it, a failed save restores record_ from it, and the restart test compares against it.
  const TRegRecord loaded = record_;
  TRegRecord& r = record_;
  r.GSFlag = S(f.gsFlag);
  r.GSName = S(f.gsName);
  r.ServerIP = S(f.serverIp);
  r.LoginID = S(f.loginId);
  r.LoginPassword = S(f.loginPassword);
  r.TransPort = S(f.port);
  r.AgentPort = S(f.agentPort);
  r.RunWithWindows = f.runWithWindows;
  r.StartTransService = f.startTransService;
  r.StartMin = f.startMin;
  r.RemoteService = f.remoteService;
  r.Buffer_Size = int(f.bufferSize);
  r.MinMem = f.minMem ? 1 : 0;
  qint64 timeOut = 0;
  // A timeout that is not a whole number, such as an empty field with the remote service off, is
  // saved as 60.
  r.TimeOut = IsInteger(f.timeOut, &timeOut) ? int(timeOut) : 60;
  r.TransMaxLink = f.maxLink.trimmed().toInt();
  // The wait time and the hold time both take the one timeout field.
  r.TransMaxWaitTime = int(maxFree);
  r.TransMaxHoldTime = int(maxFree);
  r.MaxConnections = f.maxConnections;
  r.CompressLevel = CompressLevel::Fixed(f.compressLevel);
  r.FirstPackageTimeout = f.firstPackageTimeout;
  r.MaxConnectionsPerAddress = f.maxConnectionsPerAddress;
  r.TransBindAddress = S(f.bindAddress);
  // A port left off keeps the file's text for "off" ("0" or empty).
  if (TNetworkParamCheck::TlsPortSet(f.tlsPort))
    r.TlsPort = S(f.tlsPort);
  else if (TNetworkParamCheck::TlsPortSet(Q(loaded.TlsPort)))
    r.TlsPort.assign(1, '0');  // not = "0", on which GCC 12 warns falsely (-Wrestrict)
  r.TlsCertificate = S(f.tlsCertificate);
  r.TlsKey = S(f.tlsKey);
  r.TlsClientCA = S(f.tlsClientCA);
  if (!r.Save(paramFile_, &loaded)) {
    // errno is read at once, before the restore and the message building below can change it.
    const int error = errno;
    record_ = loaded;
    return fail(QStringLiteral("无法写入文件 %1\n%2")
                    .arg(QString::fromStdString(paramFile_.string()),
                         QString::fromLocal8Bit(std::strerror(error))),
                kTransPage);
  }
  // The password is compared in the enciphered form the field was filled with, both sides trimmed;
  // ServiceSettingsDiffer covers the network page's settings.
  const bool restart =
      r.TransPort != loaded.TransPort || r.GSFlag != loaded.GSFlag ||
      r.DataBaseIP != loaded.DataBaseIP || r.DataBaseLoginID != loaded.DataBaseLoginID ||
      r.DataBaseName != loaded.DataBaseName || r.DataBasePassword != loaded.DataBasePassword ||
      r.LoginID != loaded.LoginID || S(f.loginPassword) != S(Shown(loaded.LoginPassword)) ||
      r.TransMaxHoldTime != loaded.TransMaxHoldTime || r.TransMaxLink != loaded.TransMaxLink ||
      r.TransMaxWaitTime != loaded.TransMaxWaitTime || r.ODBCDSN != loaded.ODBCDSN ||
      r.RemoteService != loaded.RemoteService || r.AgentPort != loaded.AgentPort ||
      r.DataBaseConnectionName != loaded.DataBaseConnectionName || r.MinMem != loaded.MinMem ||
      r.ServiceSettingsDiffer(loaded);
  // restart tells the caller whether kRestartMessage is due.
  return Outcome{true, {}, kTransPage, restart, {}};
}

}  // namespace scr
