/*
 * Relays bytes between a client socket and a service socket, decoding each direction with its own
 * PacketDecoder and printing packets as they complete. Run polls both sockets once a second. When
 * one is readable, Forward reads up to 64 KiB, feeds the bytes to that direction's decoder and
 * prints any finished packets under outLock_. It then sends the same bytes on unchanged. The
 * packet counter is shared by both directions, so numbers run across the whole exchange. The loop
 * ends when poll fails or a Forward returns false, and both sockets are then closed.
 */
#include "tools/qbwire/WireRelay.h"

#include <poll.h>

#include <memory>
#include <vector>

namespace scr::qbwire {

WireRelay::WireRelay(TcpSocket client, TcpSocket service, std::ostream& out, std::mutex& outLock,
                     ReportOptions options)
    : client_(std::move(client)),
      service_(std::move(service)),
      out_(out),
      outLock_(outLock),
      options_(options) {}

bool WireRelay::Forward(TcpSocket& from, TcpSocket& to, PacketDecoder& decoder, const char* label) {
  static constexpr size_t kBlock = 65536;
  auto buffer = std::make_unique<char[]>(kBlock);
  // Zero bytes means the peer closed or the read failed; only a lost connection ends the relay,
  // any other error is treated as nothing to forward yet.
  const size_t got = from.RecvBuffer(buffer.get(), kBlock, 0);
  if (got == 0) return !IsConnectionLost(from.LastError());
  std::vector<WirePacket> packets;
  decoder.Feed(std::string_view(buffer.get(), got), packets);
  if (!packets.empty()) {
    // Printed before the bytes go on, so the report keeps the order of the exchange.
    std::lock_guard lock(outLock_);
    // packets_ is incremented per packet, so numbering is one sequence over both directions.
    for (const auto& p : packets) PrintPacket(out_, p, ++packets_, label, options_);
    out_.flush();
  }
  // A failed send also returns false and so ends Run.
  return to.SendText(std::string_view(buffer.get(), got));
}

void WireRelay::Run() {
  for (;;) {
    pollfd fds[2] = {{client_.Fd(), POLLIN, 0}, {service_.Fd(), POLLIN, 0}};
    // The one-second timeout lets the loop come round even when idle; any poll error, including an
    // interrupted call, ends the relay.
    if (::poll(fds, 2, 1000) < 0) break;
    // POLLHUP and POLLERR also call Forward, so a closed or failing socket is noticed through its
    // read returning zero. The client side is always served before the service side in each round.
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) &&
        !Forward(client_, service_, fromClient_, "client -> service"))
      break;
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) &&
        !Forward(service_, client_, fromService_, "service -> client"))
      break;
  }
  client_.Close();
  service_.Close();
}

}  // namespace scr::qbwire
