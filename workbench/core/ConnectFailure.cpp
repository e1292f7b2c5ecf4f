/*
 * Turns a failed handshake or instance open into a sentence for the user, preferring the service's
 * own text and otherwise telling a dropped connection apart from a server that answered without a
 * usable reply.
 */
#include "workbench/core/ConnectFailure.h"

#include "client/DbProxySvBridge.h"
#include "client/XmlQuery.h"

QString HandshakeFailureReason(const scr::TdbProxySvBridge& bridge) {
  if (!bridge.IsConnected()) return QStringLiteral("握手时连接被服务器断开");
  return QStringLiteral("服务器在限定时间内没有按协议应答握手");
}

QString OpenFailureReason(scr::TXmlQuery& query) {
  const std::string& text = query.Result().errorText;
  if (!text.empty()) return QString::fromStdString(text);
  if (!query.Bridge().IsConnected()) return QStringLiteral("与服务器的连接已断开");
  return QStringLiteral("服务器没有说明原因");
}
