/*
 * Keeps the service counters: request counts per operation and result, a duration histogram per
 * operation, byte and connection totals, and counters per database instance. Writers use relaxed
 * atomic adds, so counting takes no lock; only an instance's failure reason sits behind a mutex,
 * because a string cannot be stored atomically. The instance map is filled once in the constructor
 * and afterwards only looked up, by lower-case name.
 */
#include "service/ServiceMetrics.h"

#include <algorithm>

#include "common/StringUtil.h"

namespace scr {

const char* TServiceMetrics::ResultName(Result result) {
  switch (result) {
    case Result::kSuccess:
      return "success";
    case Result::kFail:
      return "fail";
    case Result::kNone:
      return "none";
    case Result::kError:
      return "error";
  }
  // Reached only for a value outside the four enumerators.
  return "error";
}

void TServiceMetrics::InstanceCounters::ContactSucceeded() {
  // Reading first leaves the shared atomic unwritten while every contact keeps succeeding.
  if (LastContact() != Contact::kSucceeded)
    contact.store(int(Contact::kSucceeded), std::memory_order_relaxed);
}

void TServiceMetrics::InstanceCounters::ContactFailed(const std::string& reason) {
  {
    std::lock_guard lock(reasonMutex_);
    // The reason is stored under the mutex, apart from the atomic state that follows it.
    reason_ = reason;
  }
  contact.store(int(Contact::kFailed), std::memory_order_relaxed);
}

std::string TServiceMetrics::InstanceCounters::FailureReason() const {
  std::lock_guard lock(reasonMutex_);
  return reason_;
}

TServiceMetrics::TServiceMetrics(const std::vector<std::string>& instanceNames)
    : startTime_(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                     .count()) {
  for (const std::string& name : instanceNames)
    instances_.try_emplace(LowerAscii(name), std::make_unique<InstanceCounters>(name));
}

void TServiceMetrics::CountRequest(Operation operation, Result result,
                                   std::chrono::nanoseconds duration) {
  // An operation outside the arrays counts nothing, and reading it gives 0.
  if (operation >= kOperationCount) return;
  Add(requests_[operation][int(result)]);
  const double seconds = std::chrono::duration<double>(duration).count();
  // lower_bound picks the first bound not below the duration, so bounds are inclusive: 0.001 s
  // gives index 3, 0.0011 s gives index 4, and above 60 s gives index 18, the +Inf slot.
  const auto bucket = std::lower_bound(kDurationBuckets.begin(), kDurationBuckets.end(), seconds) -
                      kDurationBuckets.begin();
  Histogram& histogram = durations_[operation];
  Add(histogram.buckets[size_t(bucket)]);
  Add(histogram.count);
  // The sum is kept in whole microseconds; anything below a microsecond is dropped.
  Add(histogram.sumMicros,
      uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(duration).count()));
}

void TServiceMetrics::CountReceived(uint64_t compressed, uint64_t text) {
  Add(receivedCompressed_, compressed);
  Add(receivedText_, text);
}

void TServiceMetrics::CountSent(uint64_t compressed, uint64_t text) {
  Add(sentCompressed_, compressed);
  Add(sentText_, text);
}

void TServiceMetrics::ConnectionRefused(Refusal limit) {
  Add(limit == Refusal::kServiceLimit ? refusedService_ : refusedAddress_);
}

uint64_t TServiceMetrics::Refused(Refusal limit) const {
  return Get(limit == Refusal::kServiceLimit ? refusedService_ : refusedAddress_);
}

TServiceMetrics::InstanceCounters* TServiceMetrics::Instance(const std::string& name) {
  // An empty name is never an instance, so no lookup is made.
  if (name.empty()) return nullptr;
  const auto found = instances_.find(LowerAscii(name));
  return found == instances_.end() ? nullptr : found->second.get();
}

uint64_t TServiceMetrics::Requests(Operation operation, Result result) const {
  return operation < kOperationCount ? Get(requests_[operation][int(result)]) : 0;
}

}  // namespace scr
