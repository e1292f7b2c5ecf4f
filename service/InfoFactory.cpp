/*
 * Reads the local host name and resolves it to IPv4 addresses through getaddrinfo, giving the
 * listener loopback followed by the host's own addresses.
 */
#include "service/InfoFactory.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace scr {

std::string TInfoFactory::GetHostName() const {
  // With 33 bytes and only 32 passed to gethostname, a terminating zero survives even a truncated
  // name; strnlen still caps the length at 32.
  char name[33] = {};
  if (::gethostname(name, 32) != 0) return {};
  std::string text(name, ::strnlen(name, 32));
  auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> TInfoFactory::ResolveIPv4(const std::string& host) const {
  std::vector<std::string> result;
  if (host.empty()) return result;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return result;
  for (addrinfo* a = list; a; a = a->ai_next) {
    char text[INET_ADDRSTRLEN] = {};
    auto* in = reinterpret_cast<sockaddr_in*>(a->ai_addr);
    if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text))) continue;
    // Several entries of the list can carry the same address (one per socket kind), so repeats are
    // dropped while resolver order is kept.
    if (std::find(result.begin(), result.end(), text) == result.end()) result.emplace_back(text);
  }
  ::freeaddrinfo(list);
  return result;
}

std::vector<std::string> TInfoFactory::ListenAddresses() const {
  std::vector<std::string> addresses{"127.0.0.1"};
  for (auto& a : ResolveIPv4(GetHostName()))
    if (a != addresses.front()) addresses.push_back(a);
  return addresses;
}

}  // namespace scr
