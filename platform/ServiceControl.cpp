/*
 * Picks the control back end and holds the wait budget of each action. The systemd back end is
 * chosen only when its unit is loaded and the unit's ExecStart program lies in the given folder;
 * otherwise the supervisor for that folder is chosen.
 */
#include "platform/ServiceControl.h"

#include "platform/ServiceControlSupervisor.h"
#include "platform/ServiceControlSystemd.h"
#include "platform/Supervisor.h"

namespace scr {
namespace {

// Compares file identity, so symlinks and different spellings of one folder match; an empty path
// or any filesystem error counts as different.
bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code error;
  const bool same = std::filesystem::equivalent(a, b, error);
  return !error && same;
}

}  // namespace

ActionPolls PollsOf(int action) {
  switch (action) {
    case kActionStart:
    case kActionStop:
      // Start and stop: 150 polls 200 ms apart, 30 s in all; pause, continue and single stop: 30
      // polls a second apart, also 30 s.
      return {150, 200};
    case kActionPause:
    case kActionContinue:
    case kActionStopOnce:
      return {30, 1000};
    default:
      return {0, 0};
  }
}

std::unique_ptr<ServiceControl> MakeServiceControl(const std::filesystem::path& servicePath,
                                                   const std::string& name) {
  if (ServiceControlSystemd::Available(name) &&
      SameFolder(ServiceControlSystemd::ProgramOf(name).parent_path(), servicePath)) {
    return std::make_unique<ServiceControlSystemd>(name);
  }
  return std::make_unique<ServiceControlSupervisor>(servicePath);
}

}  // namespace scr
