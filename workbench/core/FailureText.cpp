/*
 * Builds the Chinese failure messages for one data service, whose host, port and wait are fixed at
 * construction. Socket failures go through a switch on the socket code, request failures through a
 * switch on the result code. The upload and fetch messages handle their own codes first and pass
 * the rest to the request messages. Every message names the service by host and port.
 */
#include "workbench/core/FailureText.h"

#include <cstring>

#include "client/DbProxySvBridge.h"
#include "client/XmlQuery.h"
#include "platform/TcpSocket.h"
#include "workbench/core/ServerInfo.h"

namespace scr {

namespace {

QString SocketReason(int socketError, int systemErrno) {
  // Codes with one cause share a text: both network-down codes read as unreachable, the three
  // reset and abort codes as a disconnect.
  switch (socketError) {
    case kSockConnRefused:
      return QStringLiteral("对方拒绝连接，该端口上没有运行数据服务");
    case kSockHostNotFound:
      return QStringLiteral("找不到该主机，或端口不是有效的数字");
    case kSockTimedOut:
      return QStringLiteral("连接超时，主机没有应答");
    case kSockNetDown:
    case kSockNetUnreach:
      return QStringLiteral("网络不可达");
    case kSockNetReset:
    case kSockConnAborted:
    case kSockConnReset:
      return QStringLiteral("连接被对方断开");
    case kSockTlsCertificate:
      return QStringLiteral("服务器证书未通过验证");
    case kSockTlsFailed:
      return QStringLiteral("加密连接的握手失败");
    case kSockOther:
      // With kSockOther and no system error number, the switch breaks out and the message falls
      // back to the bare code.
      if (systemErrno != 0)
        return QStringLiteral("系统错误: ") + QString::fromLocal8Bit(std::strerror(systemErrno));
      break;
    default:
      break;
  }
  // Any code not named above ends here, shown as a decimal number.
  return QStringLiteral("网络错误码 ") + QString::number(socketError);
}

QString Seconds(int ms) {
  // Up to six significant digits with no trailing zeros: 30000 ms gives "30 秒", 1500 gives "1.5
  // 秒".
  return QString::number(ms / 1000.0, 'g', 6) + QStringLiteral(" 秒");
}

}  // namespace

TFailureText::TFailureText(QString host, QString port, int timeOutMs)
    : host_(std::move(host)), port_(std::move(port)), timeOutMs_(timeOutMs) {}

TFailureText TFailureText::Of(TServerInfo& server) {
  // The wait is read from the bridge now, so a later change to its time-out does not reach this
  // text.
  return TFailureText(server.host, server.port, server.Bridge().TimeOut());
}

QString TFailureText::Service() const {
  return QStringLiteral("数据服务 ") + host_ + ":" + port_;
}

QString TFailureText::Unreachable(int socketError, int systemErrno,
                                  const std::string& tlsFailure) const {
  QString reason = SocketReason(socketError, systemErrno);
  // A TLS detail, when given, goes in full-width parentheses after the reason.
  if (!tlsFailure.empty())
    reason += QStringLiteral("（") + QString::fromStdString(tlsFailure) + QStringLiteral("）");
  return QStringLiteral("无法连接") + Service() + QStringLiteral("：") + reason +
         QStringLiteral("。请确认服务已启动，服务器地址和端口正确，然后重新连接。");
}

QString TFailureText::Query(int code) const {
  switch (code) {
    case TXmlQuery::kFailed:
      return Service() + QStringLiteral("在等待时间（") + Seconds(timeOutMs_) +
             QStringLiteral("）内没有应答，或请求没能发出。请确认服务仍在运行，稍后重试。");
    case -2:
      return Service() + QStringLiteral("拒绝了该请求。");
    case TXmlQuery::kFillFailed:
      return QStringLiteral("与") + Service() +
             QStringLiteral("的连接中断，或结果无法读取。下一条命令会重新连接。");
    case TdbProxySvBridge::kDecompressFailed:
      return Service() + QStringLiteral("的应答无法解压，请重试。");
    case TdbProxySvBridge::kChecksumFailed:
      return Service() + QStringLiteral("的应答在传输中损坏（校验和不符），请重试。");
    case TXmlQuery::kCheckCodeMismatch:
      return Service() + QStringLiteral("的应答不属于本次请求，连接已失去同步。请重新连接后重试。");
    case TXmlQuery::kNotConnected:
      return QStringLiteral("没有连接到") + Service() + QStringLiteral("，请先连接服务器。");
    default:
      return Service() + QStringLiteral("返回错误码 ") + QString::number(code) +
             QStringLiteral("。");
  }
}

QString TFailureText::Send(int code, const QString& file) const {
  switch (code) {
    case -1:
      return QStringLiteral("文件不存在: ") + file;
    // Send handles -2 itself, so the same code reads as a rejected request from Query but as an
    // unanswered upload here.
    case -2:
      return Service() + QStringLiteral("对上传请求没有应答（等待 ") + Seconds(timeOutMs_) +
             QStringLiteral("），请稍后重试。");
    case -3:
      return QStringLiteral("文件无法读取: ") + file + QStringLiteral("。请检查文件的读取权限。");
    case -5:
      return Service() + QStringLiteral("在上传结束时没有应答（等待 ") + Seconds(timeOutMs_) +
             QStringLiteral("），文件可能没有保存，请重新上传。");
    default:
      // Every code not handled above, including the bridge's decompress and checksum codes, gets
      // the request message.
      return Query(code);
  }
}

QString TFailureText::Load(int code, const QString& docId, const QString& serviceText) const {
  // The service's own answer wins over the code, whatever the code is.
  if (!serviceText.isEmpty())
    return QStringLiteral("文档 ") + docId + QStringLiteral(" 获取失败，") + Service() +
           QStringLiteral("答复: ") + serviceText +
           QStringLiteral("。请检查文档标识和版本号是否正确。");
  switch (code) {
    case -3:
      return QStringLiteral("文档 ") + docId +
             QStringLiteral(" 无法保存到本地文件夹，请检查文件夹是否存在、可写且空间足够。");
    case -5:
      return QStringLiteral("文档 ") + docId +
             QStringLiteral(
                 " 收到的内容与服务器上的文件不符（校验不一致），服务器上的文件可能"
                 "在传输时被修改。请重新获取。");
    default:
      return QStringLiteral("文档 ") + docId + QStringLiteral(" 获取失败：") + Query(code);
  }
}

}  // namespace scr
