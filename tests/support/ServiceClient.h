#pragma once
// One client connection to a staged service through the client transport.
#include <optional>
#include <string>
#include <string_view>

#include "client/DbProxySvBridge.h"
#include "client/Package.h"
#include "platform/TcpSocket.h"
#include "tests/support/StagedService.h"

namespace scr::test {

// One client connection through the client transport.
class ServiceClient {
 public:
  bool Connect(uint16_t port) { return bridge_.Connect("127.0.0.1", std::to_string(port)); }
  // Connects the way the service serves its clients, in the clear or over TLS.
  bool Connect(const StagedService& service) {
    bridge_.SetTls(service.ClientTls());
    return Connect(service.Port());
  }

  // A request package through the request builder; the response text, or nothing.
  std::optional<std::string> Ask(const std::string& package) {
    if (!bridge_.SendPackage(package)) return std::nullopt;
    std::string text;
    if (bridge_.ReceivePackage(text) != TdbProxySvBridge::kOk) return std::nullopt;
    return text;
  }
  std::optional<std::string> ShakeHand() {
    TPackage package;
    package.SetVerifyCode("1");
    return Ask(package.BuildSql("SHAKEHAND", "0"));
  }
  std::optional<std::string> Disconnect() {
    TPackage package;
    return Ask(package.BuildDisconnect("DISCONNECT", "", "test"));
  }

  bool SendRaw(std::string_view bytes) { return bridge_.Socket().SendText(bytes); }

  // True once the service has closed the connection (within the bound).
  bool WaitClosed(int boundMs = 60000) {
    TcpSocket& socket = bridge_.Socket();
    return WaitUntil(
        [&] {
          char scratch[256];
          if (IsConnectionLost(socket.LastError())) return true;
          socket.RecvBuffer(scratch, sizeof(scratch), 50);
          return IsConnectionLost(socket.LastError());
        },
        boundMs);
  }

  void Close() { bridge_.Disconnect(); }
  TdbProxySvBridge& Bridge() { return bridge_; }

 private:
  TdbProxySvBridge bridge_;
};

}  // namespace scr::test
