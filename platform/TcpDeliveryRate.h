#pragma once
// The rate at which the kernel saw a TCP connection's bytes delivered lately (its
// own measurement from the acknowledgements), read from the connection's TCP_INFO.
#include <optional>

namespace scr {

// When the sender gave too little to fill the path while it was measured, the rate
// is what the path took, a lower bound of what it can take.
struct TcpDeliveryRate {
  double bytesPerSecond = 0;
};

// Nothing when fd is not a TCP socket or no rate has been measured yet.
std::optional<TcpDeliveryRate> ReadTcpDeliveryRate(int fd);

}  // namespace scr
