#pragma once
// One connection slot: the accepted client it holds while busy, its worker thread
// and its status message. Slots are numbered 1, 2, 3, ... in creation order and live
// until the process ends.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "platform/TcpSocket.h"

namespace scr {

class TBroadMessage;
class TClientService;

class TConnectionResource {
 public:
  explicit TConnectionResource(int number);
  ~TConnectionResource();
  TConnectionResource(const TConnectionResource&) = delete;
  TConnectionResource& operator=(const TConnectionResource&) = delete;

  // Fields below the first group are guarded by the registry lock.
  const int number;
  std::shared_ptr<TBroadMessage> statusMessage;  // registered under the slot number

  bool busy = false;
  std::unique_ptr<TcpSocket> socket;  // the accepted connection while busy
  std::atomic<bool> stop{false};      // set by TerminateAll
  std::atomic<bool> ended{false};     // set by the worker when its thread ends
  std::string localId;
  std::string clientAddress;
  bool encrypted = false;  // the client speaks TLS
  int requestCount = 0;
  double transferFactor = 0;

  // The current connection as the listener sees it, set when it is assigned: the
  // peer's address (for the per-address limit), when it came, whether it has
  // delivered a complete package yet, and whether the listener has taken its place
  // for a new client.
  std::string peerAddress;
  std::chrono::steady_clock::time_point acceptedAt{};
  std::atomic<bool> completedPackage{false};
  std::atomic<bool> evicted{false};

  // Declared last: destroyed (joined) first, while the fields it uses still exist.
  std::unique_ptr<TClientService> worker;
};

}  // namespace scr
