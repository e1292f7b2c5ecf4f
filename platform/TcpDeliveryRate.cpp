#include "platform/TcpDeliveryRate.h"

// The kernel's header: the C library's struct tcp_info ends before the delivery
// rate.
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

namespace scr {

std::optional<TcpDeliveryRate> ReadTcpDeliveryRate(int fd) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (fd < 0 || ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return std::nullopt;
  // An older kernel gives a shorter structure without the rate.
  if (size < offsetof(tcp_info, tcpi_delivery_rate) + sizeof info.tcpi_delivery_rate ||
      info.tcpi_delivery_rate == 0)
    return std::nullopt;
  return TcpDeliveryRate{static_cast<double>(info.tcpi_delivery_rate)};
}

}  // namespace scr
