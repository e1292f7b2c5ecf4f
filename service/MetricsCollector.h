#pragma once
// The service's metric families at one moment: the counters of TServiceMetrics and
// the gauges read from the connection registry, the listener and the log.
#include <cstdint>
#include <string>

#include "service/MetricFamilies.h"

namespace scr {

class TServiceMetrics;

struct ServiceGauges {
  int connectionsOpen = 0;
  int connectionLimit = 0;
  int workersBusy = 0;
  int workersIdle = 0;
  uint64_t logLinesDropped = 0;
  std::string version;
  std::string commit;
};

MetricFamilies CollectMetrics(const TServiceMetrics& metrics, const ServiceGauges& gauges);

}  // namespace scr
