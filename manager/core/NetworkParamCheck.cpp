/*
 * Checks the network page of the parameter dialog and returns the first failure with its message,
 * the field's object name and the page to show. Limits are checked first, then the bind addresses
 * by binding them. After that come the plain and TLS ports. The certificate and key files are
 * checked only when a TLS port is set: each is checked alone, then as a pair.
 */
#include "manager/core/NetworkParamCheck.h"

#include <QStringList>

#include "manager/core/ParamSetHandler.h"
#include "platform/TcpSocket.h"
#include "platform/TlsFileCheck.h"

namespace scr {
namespace {

// Surrounding spaces are ignored. Empty or non-numeric text gives nullopt, so callers can tell
// "not a number" from 0.
std::optional<qint64> Integer(const QString& text) {
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

QString Range(qint64 low, qint64 high) {
  return QStringLiteral("必须在%1到%2之间！").arg(low).arg(high);
}

// An address the service could listen on: binding it here succeeds.
bool IsAddressOfThisHost(const QString& address) {
  // Port 0 lets the system pick any free port, so the probe tests only the address and not the
  // configured port.
  TcpSocket probe;
  return probe.Listen(address.toStdString(), 0);
}

}  // namespace

// Empty, "0" or " 0 " leaves TLS off. "00" counts as set, then fails the 1..65535 range in Check
// because it parses to 0.
bool TNetworkParamCheck::TlsPortSet(const QString& port) {
  const QString text = port.trimmed();
  return !text.isEmpty() && text != QStringLiteral("0");
}

// A relative name is taken under confFolder_ and normalized. With confFolder_ /etc/x,
// "../certs/a.pem" becomes /etc/certs/a.pem.
std::filesystem::path TNetworkParamCheck::Resolve(const QString& name) const {
  const std::filesystem::path path(name.trimmed().toStdString());
  return path.is_absolute() ? path : (confFolder_ / path).lexically_normal();
}

// The order is: the file exists, the service's account can read it, then its contents are checked
// as a key or as certificates.
std::optional<QString> TNetworkParamCheck::CheckFile(const QString& label, const QString& name,
                                                     bool key) const {
  const std::filesystem::path file = Resolve(name);
  const QString shown = QString::fromStdString(file.string());
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error))
    return label + QStringLiteral("<%1>不存在！").arg(shown);
  if (!TlsFileCheck::ReadableBy(file, account_))
    return label + QStringLiteral("<%1>不能被服务的账户读取！").arg(shown);
  using Problem = TlsFileCheck::Problem;
  switch (key ? TlsFileCheck::Key(file) : TlsFileCheck::Certificates(file)) {
    case Problem::kNone:
      return std::nullopt;
    case Problem::kUnreadable:
      return label + QStringLiteral("<%1>无法读取！").arg(shown);
    case Problem::kKeyOpenToOthers:
      return label +
             QStringLiteral(
                 "<%1>其他用户也能读取，服务将拒绝使用它！请只允许其所有者读取(chmod 600)。")
                 .arg(shown);
    // Any other problem is reported as the file not being in PEM form.
    default:
      return label + (key ? QStringLiteral("<%1>不是PEM格式的私钥！")
                          : QStringLiteral("<%1>不是PEM格式的证书！"))
                         .arg(shown);
  }
}

std::optional<ParamCheckFailure> TNetworkParamCheck::Check(const ParamFields& f, int networkPage,
                                                           int portPage) const {
  // Every failure goes to networkPage except the port-0 one, which goes to portPage.
  auto fail = [networkPage](QString message, const char* field) {
    return ParamCheckFailure{std::move(message), QString::fromLatin1(field), networkPage};
  };
  if (f.maxConnections < 1 || f.maxConnections > kMaxConnections)
    return fail(QStringLiteral("最大连接数") + Range(1, kMaxConnections), "spnMaxConnections");
  if (f.compressLevel < -1 || f.compressLevel > 9)
    return fail(QStringLiteral("压缩级别必须是自动或0到9！"), "cmbCompressLevel");
  if (f.firstPackageTimeout < 0 || f.firstPackageTimeout > kMaxFirstPackageSeconds)
    return fail(QStringLiteral("首包超时时间") + Range(0, kMaxFirstPackageSeconds),
                "spnFirstPackageTimeout");
  if (f.maxConnectionsPerAddress < 0 || f.maxConnectionsPerAddress > kMaxConnections)
    return fail(QStringLiteral("每个地址的最大连接数") + Range(0, kMaxConnections),
                "spnMaxConnectionsPerAddress");
  // Empty items between commas are skipped. Each address must bind on this host.
  for (const QString& item : f.bindAddress.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString address = item.trimmed();
    if (!address.isEmpty() && !IsAddressOfThisHost(address))
      return fail(QStringLiteral("绑定地址<%1>不是本机的地址！").arg(address), "txtBindAddress");
  }

  const bool tls = TlsPortSet(f.tlsPort);
  const auto plain = Integer(f.port);
  // A plain port that is not a number is not judged here. Port 0 turns the plain service off, so
  // TLS must then be set.
  if (plain && *plain == 0 && !tls)
    return ParamCheckFailure{QStringLiteral("传输服务绑定的端口为0(关闭)时必须设定加密端口！"),
                             QStringLiteral("txt_port"), portPage};
  // With TLS off, the TLS port and file fields are not checked at all.
  if (!tls) return std::nullopt;
  const QString tlsLabel = QStringLiteral("加密端口");
  const auto tlsPort = Integer(f.tlsPort);
  if (!tlsPort || *tlsPort < 1 || *tlsPort > 65535)
    return fail(tlsLabel + Range(1, 65535), "txtTlsPort");
  // Compared only when the plain port parsed, so a non-numeric plain port never matches.
  if (plain && *plain == *tlsPort)
    return fail(QStringLiteral("加密端口不能与传输服务绑定的端口相同！"), "txtTlsPort");

  const QString certLabel = QStringLiteral("证书文件");
  const QString keyLabel = QStringLiteral("私钥文件");
  if (f.tlsCertificate.trimmed().isEmpty())
    return fail(certLabel + QStringLiteral("不能为空！"), "txtTlsCertificate");
  if (auto problem = CheckFile(certLabel, f.tlsCertificate, false))
    return fail(*problem, "txtTlsCertificate");
  if (f.tlsKey.trimmed().isEmpty())
    return fail(keyLabel + QStringLiteral("不能为空！"), "txtTlsKey");
  if (auto problem = CheckFile(keyLabel, f.tlsKey, true)) return fail(*problem, "txtTlsKey");
  // The pair is tested only after both files have passed on their own, so a mismatch is not blamed
  // on a missing or unreadable file.
  if (TlsFileCheck::Pair(Resolve(f.tlsCertificate), Resolve(f.tlsKey)) !=
      TlsFileCheck::Problem::kNone)
    return fail(QStringLiteral("私钥文件与证书文件不匹配！"), "txtTlsKey");
  // The client CA file is optional and is checked only when named.
  if (!f.tlsClientCA.trimmed().isEmpty()) {
    if (auto problem = CheckFile(QStringLiteral("客户端CA证书"), f.tlsClientCA, false))
      return fail(*problem, "txtTlsClientCA");
  }
  return std::nullopt;
}

}  // namespace scr
