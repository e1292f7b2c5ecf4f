#pragma once
// The service's health as a load balancer asks for it: healthy while the service
// listens and no instance's last contact with its database failed (an instance
// not used yet counts as healthy). An instance whose last contact failed is tried
// again by the check itself, at most every kRecheckSeconds, so that a service
// taken out of rotation comes back once its database does.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "service/ServiceMetrics.h"

namespace scr {

class TInstanceCollection;

struct HealthReport {
  bool healthy = false;
  std::string text;  // one line per reason; ends with a line break
};

class THealthCheck {
 public:
  static constexpr int kRecheckSeconds = 5;
  static constexpr int kConnectTimeoutSeconds = 3;

  THealthCheck(TServiceMetrics& metrics, TInstanceCollection& instances,
               std::function<bool()> listening);

  // Rechecks failed instances when due, then judges.
  HealthReport Check();

  // The rules alone.
  static HealthReport Judge(bool listening, const TServiceMetrics& metrics);

 private:
  void RecheckFailed();

  TServiceMetrics& metrics_;
  TInstanceCollection& instances_;
  std::function<bool()> listening_;
  std::mutex recheckMutex_;  // one recheck at a time
  std::map<std::string, std::chrono::steady_clock::time_point> lastRecheck_;
};

}  // namespace scr
