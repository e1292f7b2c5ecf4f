#pragma once
// How a body that crosses the wire in bulk (a block of a document going up or
// down) is coded under auto, from two measurements: the rate at which the
// connection's bytes were delivered lately (the kernel's) and the rate at which this
// process's fast coder made its recent bodies. Coding halves the hexadecimal of file
// data, and the next body is coded while the last one is on the wire, so coding
// pays when the coder is faster than the wire (a 1 Gbit/s link takes 125 MB/s, the
// coder about 350 MB/s of text per core), and stored blocks pay when the wire is
// faster (loopback takes many GB/s: coding would only stand in its way). Without a
// measurement of the wire the body is coded.
#include <cstddef>
#include <optional>

#include "platform/TcpDeliveryRate.h"
#include "protocol/CompressLevel.h"

namespace scr {

class WireCoding {
 public:
  // The setting for one body: a fixed setting as it is; auto, or stored blocks
  // (level 0) when the wire was measured faster than the coder.
  static CompressLevel ForBody(CompressLevel setting, const std::optional<TcpDeliveryRate>& wire);
  // As ForBody, with the coder's rate given.
  static CompressLevel ForBody(CompressLevel setting, const std::optional<TcpDeliveryRate>& wire,
                               double coderBytesPerSecond);

  // Text bytes per second of wall time of the fast coder's recent bodies.
  static double CoderRate();
  // One body of textBytes coded in seconds; small bodies say little and are left out.
  static void CoderMeasured(size_t textBytes, double seconds);
};

}  // namespace scr
