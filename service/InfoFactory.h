#pragma once
// Host facts the listener needs: the local host name and its IPv4 addresses.
#include <string>
#include <vector>

namespace scr {

class TInfoFactory {
 public:
  // The local host name, at most 32 characters, trimmed; "" on failure.
  std::string GetHostName() const;
  // Every IPv4 address host resolves to, dotted, in resolver order without repeats.
  std::vector<std::string> ResolveIPv4(const std::string& host) const;
  // The listener's address list: "127.0.0.1" first, then the addresses of the host name.
  std::vector<std::string> ListenAddresses() const;
};

}  // namespace scr
