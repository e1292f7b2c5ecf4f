#pragma once
// Sits between a client and a service, forwards every byte both ways and prints
// each packet as it crosses.
#include <mutex>
#include <ostream>

#include "platform/TcpSocket.h"
#include "tools/qbwire/PacketReport.h"

namespace scr::qbwire {

class WireRelay {
 public:
  WireRelay(TcpSocket client, TcpSocket service, std::ostream& out, std::mutex& outLock,
            ReportOptions options);
  // Runs until either side closes; then closes the other.
  void Run();

 private:
  // Moves what is waiting on from to to; false once from is closed.
  bool Forward(TcpSocket& from, TcpSocket& to, PacketDecoder& decoder, const char* label);

  TcpSocket client_;
  TcpSocket service_;
  std::ostream& out_;
  std::mutex& outLock_;
  ReportOptions options_;
  PacketDecoder fromClient_;
  PacketDecoder fromService_;
  int packets_ = 0;
};

}  // namespace scr::qbwire
