#include "manager/core/ParamSetHandler.h"

#include <cerrno>
#include <cstring>

#include "common/LBCipher.h"

namespace scr {
namespace {

QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}
std::string S(const QString& text) {
  return text.trimmed().toStdString();
}

QString Shown(const std::string& plain) {
  return Q(TLBCipher().EncipherText(plain));
}

bool IsInteger(const QString& text, qint64* value = nullptr) {
  bool ok = false;
  const qint64 v = text.trimmed().toLongLong(&ok);
  if (value) *value = v;
  return ok;
}

}  // namespace

ParamFields TParamSetHandler::Show() {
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
  f.maxLink = QString::number(record_.MaxConnections);
  return f;
}

TParamSetHandler::Outcome TParamSetHandler::Confirm(const ParamFields& f) {
  auto fail = [](QString message, int page) {
    return Outcome{false, std::move(message), page, false};
  };
  const QString empty = QStringLiteral("不能为空！");
  const QString number = QStringLiteral("必须输入数值！");
  if (f.remoteService) {
    const std::pair<const char*, const QString*> remote[] = {{"公司ＩＤ", &f.gsFlag},
                                                             {"远程代理服务器IP", &f.serverIp},
                                                             {"端    口", &f.agentPort},
                                                             {"最大超时时间(秒)", &f.timeOut},
                                                             {"登录用户", &f.loginId}};
    for (const auto& [label, value] : remote) {
      if (value->trimmed().isEmpty()) return fail(QString::fromUtf8(label) + empty, kRemotePage);
    }
  }
  const QString portLabel = QStringLiteral("传输服务绑定的端口");
  if (f.port.trimmed().isEmpty()) return fail(portLabel + empty, kPortPage);
  qint64 port = 0;
  if (!IsInteger(f.port, &port) || port < 1 || port > 65535)
    return fail(portLabel + QStringLiteral("必须在1到65535之间！"), kPortPage);
  const QString linkLabel = QStringLiteral("服务器最大客户端数");
  if (f.maxLink.trimmed().isEmpty()) return fail(linkLabel + empty, kTransPage);
  if (!IsInteger(f.maxLink)) return fail(linkLabel + number, kTransPage);
  const QString freeLabel = QStringLiteral("客户端未请求的最大时间");
  if (f.maxFree.trimmed().isEmpty()) return fail(freeLabel + empty, kTransPage);
  qint64 maxFree = 0;
  if (!IsInteger(f.maxFree, &maxFree)) return fail(freeLabel + number, kTransPage);
  if (maxFree < 1 || maxFree > kMaxTimeout)
    return fail(freeLabel + QStringLiteral("必须在1到%1之间！").arg(kMaxTimeout), kTransPage);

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
  r.TimeOut = IsInteger(f.timeOut, &timeOut) ? int(timeOut) : 60;
  r.TransMaxLink = f.maxLink.trimmed().toInt();
  r.TransMaxWaitTime = int(maxFree);
  r.TransMaxHoldTime = int(maxFree);
  if (!r.Save(paramFile_)) {
    const int error = errno;
    record_ = loaded;
    return fail(QStringLiteral("无法写入文件 %1\n%2")
                    .arg(QString::fromStdString(paramFile_.string()),
                         QString::fromLocal8Bit(std::strerror(error))),
                kTransPage);
  }
  const bool restart =
      r.TransPort != loaded.TransPort || r.GSFlag != loaded.GSFlag ||
      r.DataBaseIP != loaded.DataBaseIP || r.DataBaseLoginID != loaded.DataBaseLoginID ||
      r.DataBaseName != loaded.DataBaseName || r.DataBasePassword != loaded.DataBasePassword ||
      r.LoginID != loaded.LoginID || S(f.loginPassword) != S(Shown(loaded.LoginPassword)) ||
      r.TransMaxHoldTime != loaded.TransMaxHoldTime || r.TransMaxLink != loaded.TransMaxLink ||
      r.TransMaxWaitTime != loaded.TransMaxWaitTime || r.ODBCDSN != loaded.ODBCDSN ||
      r.RemoteService != loaded.RemoteService || r.AgentPort != loaded.AgentPort ||
      r.DataBaseConnectionName != loaded.DataBaseConnectionName || r.MinMem != loaded.MinMem;
  return Outcome{true, {}, kTransPage, restart};
}

}  // namespace scr
