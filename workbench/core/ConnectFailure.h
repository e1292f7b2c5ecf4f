#pragma once
// Why a handshake with a data service that had answered the connect failed, and
// why an instance did not open, in words a user can act on. (A connect that
// failed is explained by TFailureText.)
#include <QString>

namespace scr {
class TdbProxySvBridge;
class TXmlQuery;
}  // namespace scr

// The reason of a failed handshake on a bridge that had connected.
QString HandshakeFailureReason(const scr::TdbProxySvBridge& bridge);
// Why OPEN_INSTANCE failed on query, right after it did: the service's text (a
// refused login, an unknown instance), or what happened to the connection.
QString OpenFailureReason(scr::TXmlQuery& query);
