#pragma once
// The service's counters: what it has done since it started, counted where it
// happens (listener, workers, executors, archive) and read by the metrics
// endpoint and the status command. Every count is a relaxed atomic, so the
// request path takes no lock; gauges that the connection registry already keeps
// (connections open, workers busy) are read from it, not counted twice.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "protocol/Operation.h"

namespace scr {

class TServiceMetrics {
 public:
  using Counter = std::atomic<uint64_t>;

  // Upper bounds of the request duration buckets, seconds (100 µs to 60 s; +Inf beyond).
  static constexpr std::array<double, 18> kDurationBuckets = {
      0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
      0.1,    0.25,    0.5,    1,     2.5,    5,     10,   30,    60};
  static constexpr size_t kBucketCount = kDurationBuckets.size() + 1;  // with +Inf

  // How a request ended: its RESULTCODE SUCCESS or FAIL, an empty RESULTCODE
  // (DISCONNECT, operations without an action), or no answer at all.
  enum class Result { kSuccess, kFail, kNone, kError };
  static constexpr int kResultCount = 4;
  static const char* ResultName(Result result);

  enum class Refusal { kServiceLimit, kAddressLimit };

  // What an instance's last contact with its database said.
  enum class Contact { kNever, kSucceeded, kFailed };

  struct InstanceCounters {
    explicit InstanceCounters(std::string instanceName) : name(std::move(instanceName)) {}
    const std::string name;  // as the collection spells it
    Counter requests{0};
    Counter databaseErrors{0};
    std::atomic<int64_t> connectionsOpen{0};
    std::atomic<int> contact{int(Contact::kNever)};

    // Cheap when nothing changes: the shared line is written only on a change.
    void ContactSucceeded();
    void ContactFailed(const std::string& reason);
    Contact LastContact() const { return Contact(contact.load(std::memory_order_relaxed)); }
    std::string FailureReason() const;

   private:
    mutable std::mutex reasonMutex_;  // taken only when a contact fails or is read
    std::string reason_;
  };

  struct Histogram {
    std::array<Counter, kBucketCount> buckets{};  // per bucket, not cumulative
    Counter count{0};
    Counter sumMicros{0};
  };

  // instanceNames: the instances of the collection, fixed for the process.
  explicit TServiceMetrics(const std::vector<std::string>& instanceNames);

  void CountRequest(Operation operation, Result result, std::chrono::nanoseconds duration);
  // Body bytes of one package as they crossed the wire (compressed) and as text.
  void CountReceived(uint64_t compressed, uint64_t text);
  void CountSent(uint64_t compressed, uint64_t text);

  void ConnectionAccepted() { Add(accepted_); }
  void ConnectionRefused(Refusal limit);
  void ConnectionEvicted() { Add(evicted_); }
  void FirstPackageOverdue() { Add(firstPackageClosed_); }
  void TlsHandshakeFailed() { Add(tlsFailed_); }
  void StatementCancelled() { Add(cancelled_); }

  void UploadStarted() { Add(uploadsStarted_); }
  void UploadFinished() { Add(uploadsFinished_); }
  void UploadFailed() { Add(uploadsFailed_); }
  void UploadBytes(uint64_t bytes) { Add(uploadBytes_, bytes); }
  void DownloadStarted() { Add(downloadsStarted_); }
  void DownloadFinished() { Add(downloadsFinished_); }
  void DownloadFailed() { Add(downloadsFailed_); }
  void DownloadBytes(uint64_t bytes) { Add(downloadBytes_, bytes); }
  void DocumentFiled() { Add(documentsFiled_); }

  // Null for a name that is no instance of the collection (letter case ignored).
  InstanceCounters* Instance(const std::string& name);
  const std::map<std::string, std::unique_ptr<InstanceCounters>>& Instances() const {
    return instances_;
  }

  // Reading, for the endpoint and the status command.
  uint64_t Requests(Operation operation, Result result) const;
  const Histogram& Durations(Operation operation) const { return durations_[operation]; }
  uint64_t ReceivedCompressed() const { return Get(receivedCompressed_); }
  uint64_t ReceivedText() const { return Get(receivedText_); }
  uint64_t SentCompressed() const { return Get(sentCompressed_); }
  uint64_t SentText() const { return Get(sentText_); }
  uint64_t Accepted() const { return Get(accepted_); }
  uint64_t Refused(Refusal limit) const;
  uint64_t Evicted() const { return Get(evicted_); }
  uint64_t FirstPackageClosed() const { return Get(firstPackageClosed_); }
  uint64_t TlsFailed() const { return Get(tlsFailed_); }
  uint64_t Cancelled() const { return Get(cancelled_); }
  uint64_t UploadsStarted() const { return Get(uploadsStarted_); }
  uint64_t UploadsFinished() const { return Get(uploadsFinished_); }
  uint64_t UploadsFailed() const { return Get(uploadsFailed_); }
  uint64_t UploadedBytes() const { return Get(uploadBytes_); }
  uint64_t DownloadsStarted() const { return Get(downloadsStarted_); }
  uint64_t DownloadsFinished() const { return Get(downloadsFinished_); }
  uint64_t DownloadsFailed() const { return Get(downloadsFailed_); }
  uint64_t DownloadedBytes() const { return Get(downloadBytes_); }
  uint64_t DocumentsFiled() const { return Get(documentsFiled_); }
  // Seconds since the epoch at which the process started counting.
  double StartTime() const { return startTime_; }

 private:
  static void Add(Counter& counter, uint64_t n = 1) {
    counter.fetch_add(n, std::memory_order_relaxed);
  }
  static uint64_t Get(const Counter& counter) { return counter.load(std::memory_order_relaxed); }

  std::array<std::array<Counter, kResultCount>, kOperationCount> requests_{};
  std::array<Histogram, kOperationCount> durations_{};
  Counter receivedCompressed_{0}, receivedText_{0}, sentCompressed_{0}, sentText_{0};
  Counter accepted_{0}, refusedService_{0}, refusedAddress_{0}, evicted_{0};
  Counter firstPackageClosed_{0}, tlsFailed_{0}, cancelled_{0};
  Counter uploadsStarted_{0}, uploadsFinished_{0}, uploadsFailed_{0}, uploadBytes_{0};
  Counter downloadsStarted_{0}, downloadsFinished_{0}, downloadsFailed_{0}, downloadBytes_{0};
  Counter documentsFiled_{0};
  // Keyed by the lower-case name; built once, never changed, so lookups take no lock.
  std::map<std::string, std::unique_ptr<InstanceCounters>> instances_;
  double startTime_ = 0;
};

}  // namespace scr
