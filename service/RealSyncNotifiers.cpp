/*
 * Creates and starts one notification service for each real-time instance whose database kind can
 * be watched, and logs the others. Stop stops each thread before the list is freed.
 */
#include "service/RealSyncNotifiers.h"

#include "common/Log.h"
#include "serverconf/InstanceCollection.h"

namespace scr {

void TRealSyncNotifiers::Start(const TInstanceCollection& instances) {
  // started_ is never cleared, so even after Stop a later Start does nothing.
  if (started_) return;
  started_ = true;
  for (int i = 0; i < instances.Count(); ++i) {
    const TInstance* instance = instances.At(i);
    if (instance == nullptr || !instance->realSync) continue;
    if (!TRealSyncLocalNotifyService::CanWatch(instance->kind)) {
      WriteLog("real-time notification: instance " + instance->name + " (database kind " +
               std::to_string(instance->kind) +
               ") cannot be watched; only SQL Server and PostgreSQL databases can");
      continue;
    }
    services_.push_back(std::make_unique<TRealSyncLocalNotifyService>(*instance));
    services_.back()->Start();
  }
}

void TRealSyncNotifiers::Stop() {
  for (auto& service : services_) service->Stop();
  services_.clear();
}

}  // namespace scr
