#include "protocol/WireCoding.h"

#include <atomic>

namespace scr {
namespace {

// ISA-L's level 1 on the hexadecimal of file data, one core (bench/hex_body_coders_bench).
constexpr double kFirstCoderRate = 350e6;
constexpr size_t kMeasuredInput = size_t{64} << 10;

std::atomic<double>& Rate() {
  static std::atomic<double> rate{kFirstCoderRate};
  return rate;
}

}  // namespace

CompressLevel WireCoding::ForBody(CompressLevel setting,
                                  const std::optional<TcpDeliveryRate>& wire) {
  return ForBody(setting, wire, CoderRate());
}

CompressLevel WireCoding::ForBody(CompressLevel setting, const std::optional<TcpDeliveryRate>& wire,
                                  double coderBytesPerSecond) {
  if (!setting.IsAuto() || !wire) return setting;
  // A rate measured while the sender gave too little (the small packages before a
  // transfer) is below what the path can take: it may show a slow wire that is not,
  // and the body is then coded, but never a fast wire that is not.
  return wire->bytesPerSecond > coderBytesPerSecond ? CompressLevel::Fixed(0) : setting;
}

double WireCoding::CoderRate() {
  return Rate().load(std::memory_order_relaxed);
}

void WireCoding::CoderMeasured(size_t textBytes, double seconds) {
  if (textBytes < kMeasuredInput || seconds <= 0) return;
  // A moving average over the last few bodies: one slow body (the machine busy for
  // a moment) moves it a quarter of the way.
  const double measured = double(textBytes) / seconds;
  double old = Rate().load(std::memory_order_relaxed);
  while (
      !Rate().compare_exchange_weak(old, old + (measured - old) / 4, std::memory_order_relaxed)) {
  }
}

}  // namespace scr
