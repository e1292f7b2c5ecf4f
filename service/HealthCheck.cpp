/*
 * Decides the service's health from the listener state and each instance's last database contact.
 * Before judging, it opens an executor connection to every failed instance whose recheck is due
 * and writes the outcome into that instance's counters, which Judge then reads.
 */
#include "service/HealthCheck.h"

#include "platform/db/DbConnection.h"
#include "serverconf/Instance.h"
#include "serverconf/InstanceCollection.h"
#include "serverconf/InstanceConnection.h"

namespace scr {

THealthCheck::THealthCheck(TServiceMetrics& metrics, TInstanceCollection& instances,
                           std::function<bool()> listening)
    : metrics_(metrics), instances_(instances), listening_(std::move(listening)) {}

HealthReport THealthCheck::Judge(bool listening, const TServiceMetrics& metrics) {
  HealthReport report;
  report.healthy = true;
  if (!listening) {
    report.healthy = false;
    report.text += "service is not listening\n";
  }
  int reachable = 0;
  // Only kFailed marks an instance as failing, so instances never contacted are counted as
  // reachable too.
  for (const auto& [key, counters] : metrics.Instances()) {
    if (counters->LastContact() != TServiceMetrics::Contact::kFailed) {
      ++reachable;
      continue;
    }
    report.healthy = false;
    report.text += "instance " + counters->name +
                   ": last database contact failed: " + counters->FailureReason() + "\n";
  }
  if (report.healthy) {
    // On success the collected text is replaced by the single OK line; otherwise the reasons stay
    // below an UNHEALTHY header line.
    report.text = "OK: listening; " + std::to_string(reachable) + " instance(s), none failing\n";
  } else {
    report.text = "UNHEALTHY\n" + report.text;
  }
  return report;
}

HealthReport THealthCheck::Check() {
  RecheckFailed();
  return Judge(listening_(), metrics_);
}

void THealthCheck::RecheckFailed() {
  std::lock_guard lock(recheckMutex_);
  const auto now = std::chrono::steady_clock::now();
  for (const auto& [key, counters] : metrics_.Instances()) {
    if (counters->LastContact() != TServiceMetrics::Contact::kFailed) continue;
    // A new key starts at the clock's epoch. The interval is counted from the last attempt,
    // whatever its outcome.
    auto& last = lastRecheck_[key];
    if (now - last < std::chrono::seconds(kRecheckSeconds)) continue;
    last = now;
    const TInstance* instance = instances_.Find(counters->name);
    // An instance no longer in the collection is skipped and keeps its failed state.
    if (instance == nullptr) continue;
    DbTarget target = MapInstanceConnection(ConnectionPurpose::kExecutor, *instance);
    if (!target.ok) {
      counters->ContactFailed(target.error);
      continue;
    }
    target.info.connectTimeoutSeconds = kConnectTimeoutSeconds;
    std::unique_ptr<DbConnection> connection = DbConnection::Open(target.info);
    // A null connection leaves the counters untouched, so the instance stays failed until a later
    // recheck.
    if (connection && connection->IsConnected()) {
      counters->ContactSucceeded();
    } else if (connection) {
      counters->ContactFailed(connection->LastError());
    }
  }
}

}  // namespace scr
