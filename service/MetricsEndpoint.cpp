/*
 * Serves three GET routes over HttpEndpoint: metrics in exposition text, health as plain text, and
 * a JSON status that combines both. Each answer is built anew on every request from the live
 * counters, a fresh ServiceGauges from the gauges_ callable, and a fresh health check.
 */
#include "service/MetricsEndpoint.h"

#include "common/JsonText.h"
#include "service/MetricFamilies.h"

namespace scr {

TMetricsEndpoint::TMetricsEndpoint(TServiceMetrics& metrics, THealthCheck& health,
                                   std::function<ServiceGauges()> gauges)
    : metrics_(metrics), health_(health), gauges_(std::move(gauges)) {
  // The handlers capture this, so the endpoint must outlive any request http_ may still be
  // serving.
  http_.Get("/metrics", [this] { return Metrics(); });
  http_.Get("/health", [this] { return Health(); });
  http_.Get("/status", [this] { return Status(); });
}

bool TMetricsEndpoint::Start(const std::string& address, int port, std::string& error) {
  return http_.Start(address, port, error);
}

HttpEndpoint::Answer TMetricsEndpoint::Metrics() const {
  return {200, kExpositionType, ExpositionText(CollectMetrics(metrics_, gauges_()))};
}

HttpEndpoint::Answer TMetricsEndpoint::Health() const {
  const HealthReport report = health_.Check();
  return {report.healthy ? 200 : 503, "text/plain; charset=utf-8", report.text};
}

// Status answers 200 even when the service is unhealthy; the healthy field carries the verdict.
HttpEndpoint::Answer TMetricsEndpoint::Status() const {
  const HealthReport report = health_.Check();
  std::string body = "{\n\"healthy\": ";
  body += report.healthy ? "true" : "false";
  body += ",\n\"health\": " + JsonQuote(report.text);
  body += ",\n\"metrics\": " + MetricsJson(CollectMetrics(metrics_, gauges_())) + "\n}\n";
  return {200, "application/json", body};
}

}  // namespace scr
