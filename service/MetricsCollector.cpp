/*
 * Gathers the service's metrics at one moment into a list of families, and both the exposition
 * text and the JSON are written from that list. CollectMetrics reads TServiceMetrics through its
 * accessors and atomics with relaxed loads. It takes the remaining gauges from a ServiceGauges
 * value that the caller filled in. AddRequests and AddInstances each append whole families built
 * from per-operation and per-instance data; the rest are single-sample counters and gauges made by
 * small helpers. The families always appear in the same order, but because every figure is loaded
 * separately, one collection can mix values from slightly different instants.
 */
#include "service/MetricsCollector.h"

#include <limits>

#include "service/ServiceMetrics.h"

namespace scr {
namespace {

using Result = TServiceMetrics::Result;

// An empty family; the caller appends its samples before it goes out.
MetricFamily Family(std::string name, std::string type, std::string help) {
  return MetricFamily{std::move(name), std::move(type), std::move(help), {}};
}

// A family with exactly one unlabelled sample, the form of every plain counter and gauge below.
MetricFamily Single(std::string name, std::string type, std::string help, double value) {
  MetricFamily family = Family(std::move(name), std::move(type), std::move(help));
  family.samples.push_back({"", {}, value});
  return family;
}

// Counters arrive as uint64_t and are stored as double, the sample type that both written forms
// share.
MetricFamily Counter(std::string name, std::string help, uint64_t value) {
  return Single(std::move(name), "counter", std::move(help), double(value));
}

MetricFamily Gauge(std::string name, std::string help, double value) {
  return Single(std::move(name), "gauge", std::move(help), value);
}

// Appends two families: request counts labelled by operation and result, and a duration histogram
// per operation. Both are pushed even when no operation has any requests, and then they carry no
// samples.
void AddRequests(const TServiceMetrics& metrics, MetricFamilies& out) {
  MetricFamily requests =
      Family("scrivane_requests_total", "counter", "Requests served, by operation and result.");
  MetricFamily durations =
      Family("scrivane_request_duration_seconds", "histogram",
             "Time from a request's arrival until its last answer package was sent.");
  // Operation codes run from 0 to kOperationCount - 1, and each name is looked up once for all of
  // that operation's labels.
  for (int code = 0; code < kOperationCount; ++code) {
    const auto operation = Operation(code);
    const std::string name(OperationName(code));
    for (Result result : {Result::kSuccess, Result::kFail, Result::kNone, Result::kError}) {
      const uint64_t n = metrics.Requests(operation, result);
      // Result pairs that never happened are left out, so an operation with 3 successes and
      // nothing else yields a single sample, for kSuccess, with value 3.
      if (n > 0)
        requests.samples.push_back(
            {"",
             {{"operation", name}, {"result", TServiceMetrics::ResultName(result)}},
             double(n)});
    }
    const TServiceMetrics::Histogram& histogram = metrics.Durations(operation);
    const uint64_t count = histogram.count.load(std::memory_order_relaxed);
    // count only decides whether the operation appears at all; an operation with no timed request
    // writes no buckets, sum or count.
    if (count == 0) continue;
    // The bucket counters hold per-bucket counts, and adding them up gives the cumulative counts
    // the histogram format needs: per-bucket counts 2, 5, 1 are written as 2, 7, 8.
    uint64_t cumulative = 0;
    for (size_t b = 0; b < TServiceMetrics::kBucketCount; ++b) {
      cumulative += histogram.buckets[b].load(std::memory_order_relaxed);
      // Any bucket index past the end of kDurationBuckets gets the +Inf bound, so the last
      // cumulative value is the total of all buckets.
      const double bound = b < TServiceMetrics::kDurationBuckets.size()
                               ? TServiceMetrics::kDurationBuckets[b]
                               : std::numeric_limits<double>::infinity();
      durations.samples.push_back(
          {"_bucket", {{"operation", name}, {"le", BoundText(bound)}}, double(cumulative)});
    }
    // sumMicros is kept in microseconds and written in seconds, so 2,500,000 becomes 2.5.
    durations.samples.push_back(
        {"_sum",
         {{"operation", name}},
         double(histogram.sumMicros.load(std::memory_order_relaxed)) / 1e6});
    // The +Inf bucket and the count agree even while requests are counted.
    durations.samples.push_back({"_count", {{"operation", name}}, double(cumulative)});
  }
  out.push_back(std::move(requests));
  out.push_back(std::move(durations));
}

// Appends four families with one sample per instance that TServiceMetrics knows, each labelled
// with the counters' own name rather than the map key.
void AddInstances(const TServiceMetrics& metrics, MetricFamilies& out) {
  MetricFamily requests = Family("scrivane_instance_requests_total", "counter",
                                 "Requests served while the instance was open, by instance.");
  MetricFamily errors = Family("scrivane_instance_database_errors_total", "counter",
                               "Failed connects and statements on the instance's database.");
  MetricFamily open = Family("scrivane_instance_database_connections", "gauge",
                             "Database connections the workers hold open to the instance.");
  MetricFamily reachable =
      Family("scrivane_instance_database_reachable", "gauge",
             "1 when the last contact with the instance's database succeeded or there was "
             "none yet, 0 when it failed.");
  // One pass over Instances() fills all four families, so their samples list the instances in the
  // same order.
  for (const auto& [key, counters] : metrics.Instances()) {
    const std::vector<std::pair<std::string, std::string>> labels = {{"instance", counters->name}};
    requests.samples.push_back(
        {"", labels, double(counters->requests.load(std::memory_order_relaxed))});
    errors.samples.push_back(
        {"", labels, double(counters->databaseErrors.load(std::memory_order_relaxed))});
    open.samples.push_back(
        {"", labels, double(counters->connectionsOpen.load(std::memory_order_relaxed))});
    // Any last contact other than kFailed, including none yet, gives 1.
    reachable.samples.push_back(
        {"", labels, counters->LastContact() == TServiceMetrics::Contact::kFailed ? 0.0 : 1.0});
  }
  out.push_back(std::move(requests));
  out.push_back(std::move(errors));
  out.push_back(std::move(open));
  out.push_back(std::move(reachable));
}

}  // namespace

// The result holds its own strings and doubles, so it can be written out after the counters have
// moved on.
MetricFamilies CollectMetrics(const TServiceMetrics& m, const ServiceGauges& g) {
  MetricFamilies out;
  AddRequests(m, out);
  out.push_back(Counter("scrivane_received_compressed_bytes_total",
                        "Package bodies received, as they came over the wire.",
                        m.ReceivedCompressed()));
  out.push_back(Counter("scrivane_received_uncompressed_bytes_total",
                        "Package bodies received, after decompression.", m.ReceivedText()));
  out.push_back(Counter("scrivane_sent_compressed_bytes_total",
                        "Package bodies sent, as they went over the wire.", m.SentCompressed()));
  out.push_back(Counter("scrivane_sent_uncompressed_bytes_total",
                        "Package bodies sent, before compression.", m.SentText()));
  out.push_back(Gauge("scrivane_connections_open", "Client connections held by workers now.",
                      g.connectionsOpen));
  out.push_back(Gauge("scrivane_connections_limit",
                      "The service's connection limit (MaxConnections).", g.connectionLimit));
  out.push_back(Counter("scrivane_connections_accepted_total",
                        "Client connections accepted by the listener.", m.Accepted()));
  // Both refusal reasons get a sample even at zero, unlike the request counts, so both lines are
  // present from the first collection.
  MetricFamily refused = Family("scrivane_connections_refused_total", "counter",
                                "Connections closed at once because a limit was reached.");
  refused.samples.push_back(
      {"", {{"limit", "service"}}, double(m.Refused(TServiceMetrics::Refusal::kServiceLimit))});
  refused.samples.push_back(
      {"", {{"limit", "address"}}, double(m.Refused(TServiceMetrics::Refusal::kAddressLimit))});
  out.push_back(std::move(refused));
  out.push_back(Counter("scrivane_connections_evicted_total",
                        "Silent connections ended to make room for a new client.", m.Evicted()));
  out.push_back(Counter("scrivane_connections_first_package_timeout_total",
                        "Connections closed because their first package did not come in time.",
                        m.FirstPackageClosed()));
  out.push_back(Counter("scrivane_tls_handshakes_failed_total",
                        "TLS handshakes on the TLS port that failed or timed out.", m.TlsFailed()));
  out.push_back(Gauge("scrivane_workers_busy", "Workers serving a client.", g.workersBusy));
  out.push_back(Gauge("scrivane_workers_idle", "Workers waiting for a client.", g.workersIdle));
  out.push_back(Counter("scrivane_statements_cancelled_total",
                        "Running statements cancelled because their client went away.",
                        m.Cancelled()));
  out.push_back(Counter("scrivane_uploads_started_total", "Uploads begun (FILE_SEND_BEGIN).",
                        m.UploadsStarted()));
  out.push_back(Counter("scrivane_uploads_finished_total",
                        "Uploads verified and stored (FILE_SEND_FINISH).", m.UploadsFinished()));
  out.push_back(Counter("scrivane_uploads_failed_total",
                        "Uploads whose blocks, check or storing failed.", m.UploadsFailed()));
  out.push_back(Counter("scrivane_upload_bytes_total", "File bytes received in upload blocks.",
                        m.UploadedBytes()));
  out.push_back(Counter("scrivane_downloads_started_total", "Downloads begun (FILE_LOAD_BEGIN).",
                        m.DownloadsStarted()));
  out.push_back(Counter("scrivane_downloads_finished_total", "Downloads whose last block was sent.",
                        m.DownloadsFinished()));
  out.push_back(Counter("scrivane_downloads_failed_total", "Downloads refused or broken off.",
                        m.DownloadsFailed()));
  out.push_back(Counter("scrivane_download_bytes_total", "File bytes sent in download blocks.",
                        m.DownloadedBytes()));
  out.push_back(Counter("scrivane_documents_filed_total",
                        "Uploads recorded as documents or versions in QBS_DOC.",
                        m.DocumentsFiled()));
  out.push_back(Counter("scrivane_log_lines_dropped_total",
                        "Log lines lost because the writer could not keep up or write.",
                        g.logLinesDropped));
  // The per-instance families come after the log counter and before the start time and build info;
  // moving these calls changes the order of both written forms.
  AddInstances(m, out);
  out.push_back(Gauge("scrivane_process_start_time_seconds",
                      "Start of the service process, seconds since the epoch.", m.StartTime()));
  MetricFamily build = Family("scrivane_build_info", "gauge",
                              "Always 1; the labels name the version and commit of the build.");
  // The value is fixed at 1; the information is in the two labels, taken from g as given.
  build.samples.push_back({"", {{"version", g.version}, {"commit", g.commit}}, 1});
  out.push_back(std::move(build));
  return out;
}

}  // namespace scr
