#pragma once
// The manager's handle on the data service: actions and the running state through a
// ServiceControl back end, chosen again by ReopenManager. Calls are serialised, so
// an action on a worker thread and a state query from the refresh never overlap.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ServiceControl.h"

namespace scr {

class TServiceCtrl {
 public:
  using Factory = std::function<std::unique_ptr<ServiceControl>()>;

  // The back ends for the service installed in servicePath (MakeServiceControl).
  explicit TServiceCtrl(const std::filesystem::path& servicePath);
  // Tests hand in a factory of fakes.
  explicit TServiceCtrl(Factory factory);

  // Chooses the back end again (a unit installed or removed meanwhile).
  void ReopenManager();
  // Action 1 starts, 4 stops (PollsOf gives the waits); false when the service
  // cannot be reached at all.
  bool ServiceAction(const std::string& name, int action);
  // ReopenManager, then the state; every failure answers false.
  bool IsRunning(const std::string& name);

  std::string LastError() const;
  std::string BackendName() const;
  bool Installed() const;
  std::filesystem::path ProgramPath() const;

 private:
  Factory factory_;
  mutable std::mutex mutex_;
  std::unique_ptr<ServiceControl> control_;
};

}  // namespace scr
