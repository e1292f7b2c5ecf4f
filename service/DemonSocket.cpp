/*
 * Keeps the service's listening sockets. BindAddresses adds a socket for each new address of a
 * port and logs each bind. It also closes and drops that port's sockets whose addresses left the
 * list. AcceptOne polls every open listener plus an optional wake descriptor and accepts from the
 * first ready listener in set order. A connection from a listener that carries a TLS context is
 * marked to speak TLS. A failed bind stays in the set as a closed socket, so ListeningCount counts
 * only open ones and the address is not tried again.
 */
#include "service/DemonSocket.h"

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "common/StringUtil.h"
#include "service/TransLog.h"

namespace scr {

void TDemonSocket::BindAddresses(const std::vector<std::string>& addresses, const std::string& port,
                                 std::shared_ptr<const TlsContext> tls) {
  // Parsed once for all addresses; a value that is unparsable or outside 1..65535 makes every bind
  // of this call fail, and the entries are still added.
  auto number = ParseInt32(Trim(port));
  for (const auto& address : addresses) {
    bool known = std::any_of(set_.begin(), set_.end(), [&](const Listening& entry) {
      return entry.address == address && entry.port == port;
    });
    // Entries match on the port text exactly as passed, not on the trimmed number.
    if (known) continue;
    TcpSocket socket;
    bool bound = number && *number > 0 && *number < 65536 &&
                 socket.Listen(address, static_cast<uint16_t>(*number));
    if (!bound) {
      lastBindError_ = "cannot listen on " + address + ":" + Trim(port) + ": " +
                       (socket.SystemErrno() ? std::strerror(socket.SystemErrno())
                                             : std::string("invalid address or port"));
      WriteTransLog("绑定地址失败！" + address + (tls ? ":" + Trim(port) + " (TLS)" : ""));
    } else {
      WriteTransLog("绑定地址 " + address + (tls ? ":" + Trim(port) + " (TLS)" : "") + " .");
    }
    // Added whether bound or not: a failed entry is what stops the same address from being retried
    // on the next call.
    set_.push_back({address, port, std::move(socket), tls});
  }
  try {
    // Only entries with this same port text are candidates for removal; listeners on other ports
    // are left alone.
    for (auto it = set_.begin(); it != set_.end();) {
      if (it->port != port ||
          std::find(addresses.begin(), addresses.end(), it->address) != addresses.end()) {
        ++it;
        continue;
      }
      std::string address = it->address;
      it->socket.Close();
      it = set_.erase(it);
      WriteTransLog("Free dead socket:" + address);
    }
  } catch (const std::exception& e) {
    WriteTransLog(std::string("释放资源出现失败:") + e.what());
  }
}

TcpSocket TDemonSocket::AcceptOne(int timeoutMs, int wakeFd) {
  try {
    std::vector<pollfd> fds;
    std::vector<size_t> owners;
    for (size_t i = 0; i < set_.size(); ++i) {
      if (!set_[i].socket.IsOpen()) continue;
      fds.push_back({set_[i].socket.Fd(), POLLIN, 0});
      owners.push_back(i);
    }
    if (wakeFd >= 0) fds.push_back({wakeFd, POLLIN, 0});
    // With nothing to poll, returns at once instead of sleeping for the timeout.
    if (fds.empty()) return TcpSocket();
    // A timeout, a poll error or an interrupted poll all yield an invalid socket.
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return TcpSocket();
    // Only the listener entries are scanned; if just the wake descriptor fired, the loop finds
    // nothing and an invalid socket is returned.
    for (size_t k = 0; k < owners.size(); ++k) {
      if (!(fds[k].revents & POLLIN)) continue;
      Listening& listening = set_[owners[k]];
      TcpSocket client = listening.socket.Accept(0);
      // A failed accept moves on to the next ready listener.
      if (!client.IsOpen()) continue;
      if (listening.tls) client.SetTls(listening.tls);
      return client;
    }
  } catch (const std::exception& e) {
    WriteTransLog(std::string("服务器出现错误：") + e.what());
  }
  return TcpSocket();
}

void TDemonSocket::CloseAll() {
  for (auto& entry : set_) entry.socket.Close();
  set_.clear();
}

int TDemonSocket::ListeningCount() const {
  return int(std::count_if(set_.begin(), set_.end(),
                           [](const Listening& entry) { return entry.socket.IsOpen(); }));
}

std::vector<std::string> TDemonSocket::Addresses() const {
  std::vector<std::string> addresses;
  for (const auto& entry : set_) addresses.push_back(entry.address);
  return addresses;
}

}  // namespace scr
