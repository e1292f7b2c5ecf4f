#pragma once
// The service's HTTP endpoint for monitoring (MetricsPort): GET /metrics in the
// Prometheus text format, GET /health (200 or 503 with the reasons) and
// GET /status, the same figures and the health as JSON for scrivanesrv status --json.
#include <functional>
#include <string>

#include "platform/HttpEndpoint.h"
#include "service/HealthCheck.h"
#include "service/MetricsCollector.h"

namespace scr {

class TServiceMetrics;

class TMetricsEndpoint {
 public:
  static constexpr const char* kExpositionType = "text/plain; version=0.0.4; charset=utf-8";

  TMetricsEndpoint(TServiceMetrics& metrics, THealthCheck& health,
                   std::function<ServiceGauges()> gauges);

  bool Start(const std::string& address, int port, std::string& error);
  void Stop() { http_.Stop(); }

 private:
  HttpEndpoint::Answer Metrics() const;
  HttpEndpoint::Answer Health() const;
  HttpEndpoint::Answer Status() const;

  TServiceMetrics& metrics_;
  THealthCheck& health_;
  std::function<ServiceGauges()> gauges_;
  HttpEndpoint http_;
};

}  // namespace scr
