#pragma once
// The change-notification threads of the service: one per instance whose realsync
// flag is set and whose kind of database can be watched. Started once, by the
// listener's first AddWorkers; stopped when the service object goes.
#include <memory>
#include <vector>

#include "service/RealSyncLocalNotifyService.h"

namespace scr {

class TInstanceCollection;

class TRealSyncNotifiers {
 public:
  TRealSyncNotifiers() = default;
  ~TRealSyncNotifiers() { Stop(); }
  TRealSyncNotifiers(const TRealSyncNotifiers&) = delete;
  TRealSyncNotifiers& operator=(const TRealSyncNotifiers&) = delete;

  // Starts a thread per real-time instance; the other real-time instances are
  // logged as not watchable. A second call does nothing.
  void Start(const TInstanceCollection& instances);
  // Stops and frees every thread.
  void Stop();
  size_t Count() const { return services_.size(); }

 private:
  bool started_ = false;
  std::vector<std::unique_ptr<TRealSyncLocalNotifyService>> services_;
};

}  // namespace scr
