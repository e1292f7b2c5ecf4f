/*
 * Checks how WireCoding picks a compression level from the measured TCP delivery rate and the
 * coder's throughput, and how that throughput estimate learns from timed bodies. With the
 * automatic setting, stored blocks are chosen only when the wire outruns the coder, and fixed
 * levels pass through unchanged.
 */
#include "protocol/WireCoding.h"

#include <gtest/gtest.h>

#include <optional>

namespace scr {
namespace {

// Coder throughput in bytes per second, so "as fast as the coder" tests the equal case, which
// keeps the automatic level.
constexpr double kCoder = 350e6;

TEST(WireCoding, StoredBlocksOnlyWhereTheWireOutrunsTheCoder) {
  const struct {
    const char* name;
    CompressLevel setting;
    std::optional<TcpDeliveryRate> wire;
    CompressLevel expected;
  } cases[] = {
      {"nothing measured yet", {}, std::nullopt, {}},
      {"loopback", {}, TcpDeliveryRate{20e9}, CompressLevel::Fixed(0)},
      {"a 1 Gbit/s link", {}, TcpDeliveryRate{120e6}, {}},
      {"as fast as the coder", {}, TcpDeliveryRate{kCoder}, {}},
      {"a fixed level stays on loopback", CompressLevel::Fixed(6), TcpDeliveryRate{20e9},
       CompressLevel::Fixed(6)},
      {"and stored blocks on a slow link", CompressLevel::Fixed(0), TcpDeliveryRate{1e6},
       CompressLevel::Fixed(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WireCoding::ForBody(c.setting, c.wire, kCoder), c.expected);
  }
}

TEST(WireCoding, TheCoderRateFollowsItsLargeBodies) {
  // CoderRate is process-wide state, so expectations are relative to whatever earlier calls left
  // behind.
  const double before = WireCoding::CoderRate();
  WireCoding::CoderMeasured(1000, 1e-9);  // too small to say anything
  EXPECT_EQ(WireCoding::CoderRate(), before);
  const double measured = before * 3;
  WireCoding::CoderMeasured(size_t{1} << 20, double(size_t{1} << 20) / measured);
  // A 1 MiB body timed at three times the current rate r moves the estimate a quarter of the gap:
  // r + (3r - r) / 4 = 1.5r.
  EXPECT_DOUBLE_EQ(WireCoding::CoderRate(), before + (measured - before) / 4);
}

}  // namespace
}  // namespace scr
