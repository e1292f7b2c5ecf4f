#pragma once
// The listening sockets of the service: one per local IPv4 address and port, kept
// in the order they were first seen. A port may be a TLS port: its connections
// come out of AcceptOne set to speak TLS.
#include <memory>
#include <string>
#include <vector>

#include "platform/TcpSocket.h"

namespace scr {

class TDemonSocket {
 public:
  // Binds and listens on port at every address of the list that has no socket there
  // yet (a failed bind is logged once and kept, so it is not retried), and closes the
  // sockets of that port whose addresses are no longer in the list. With tls, the
  // port's connections speak TLS.
  void BindAddresses(const std::vector<std::string>& addresses, const std::string& port,
                     std::shared_ptr<const TlsContext> tls = nullptr);
  // Waits up to timeoutMs for a waiting connection on any listening socket and accepts
  // the first in set order; wakeFd (when >= 0) becoming readable ends the wait early.
  // An invalid socket when none came.
  TcpSocket AcceptOne(int timeoutMs, int wakeFd = -1);
  // Closes every listening socket.
  void CloseAll();

  // How many addresses listen, and the error of the last failed bind.
  int ListeningCount() const;
  const std::string& LastBindError() const { return lastBindError_; }
  std::vector<std::string> Addresses() const;

 private:
  struct Listening {
    std::string address;
    std::string port;
    TcpSocket socket;
    std::shared_ptr<const TlsContext> tls;
  };
  std::vector<Listening> set_;
  std::string lastBindError_;
};

}  // namespace scr
