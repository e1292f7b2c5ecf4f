#pragma once
// The listening sockets of the service: one per local IPv4 address, kept in the
// order the addresses were first seen.
#include <string>
#include <utility>
#include <vector>

#include "platform/TcpSocket.h"

namespace scr {

class TDemonSocket {
 public:
  // Binds and listens on every address of the list that has no socket yet (a failed
  // bind is logged once and kept, so it is not retried), and closes the sockets of
  // addresses no longer in the list.
  void BindAddresses(const std::vector<std::string>& addresses, const std::string& port);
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
  std::vector<std::pair<std::string, TcpSocket>> set_;
  std::string lastBindError_;
};

}  // namespace scr
