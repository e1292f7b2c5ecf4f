/*
 * Implements ServiceControl over a Supervisor set up for one service folder. Every action first
 * checks that the folder's scrivanesrv is executable. Pause and continue then poll the running
 * state. Stop uses a separate Supervisor whose poll interval and timeout come from PollsOf.
 */
#include "platform/ServiceControlSupervisor.h"

#include <unistd.h>

#include <chrono>
#include <thread>

namespace scr {

ServiceControlSupervisor::ServiceControlSupervisor(const std::filesystem::path& servicePath)
    : supervisor_([&] {
        Supervisor::Options options;
        options.program = servicePath / "scrivanesrv";
        options.runArgs = {"run", "--root", servicePath.string()};
        options.pidFile = DefaultPidFile(servicePath);
        options.runAs = ServiceAccount::Of(servicePath);
        return options;
      }()) {}

// Checks count times, sleeping intervalMs between checks, then checks once more; for pause that is
// 30 checks a second apart plus a final one.
bool ServiceControlSupervisor::WaitFor(bool running, int action) {
  ActionPolls polls = PollsOf(action);
  for (int i = 0; i < polls.count; ++i) {
    if (supervisor_.IsRunning() == running) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(polls.intervalMs));
  }
  return supervisor_.IsRunning() == running;
}

bool ServiceControlSupervisor::Installed() const {
  return ::access(supervisor_.Settings().program.c_str(), X_OK) == 0;
}

bool ServiceControlSupervisor::ServiceAction(const std::string&, int action) {
  lastError_.clear();
  const auto& program = supervisor_.Settings().program;
  if (!Installed()) {
    lastError_ = "service program not found: " + program.string();
    return false;
  }
  std::string message;
  switch (action) {
    case kActionStart:
      // Start waits for readiness itself; its failure still counts as "performed".
      if (!supervisor_.Start(message)) lastError_ = message;
      break;
    case kActionPause:
      supervisor_.Pause();
      WaitFor(false, action);
      break;
    case kActionContinue:
      supervisor_.Continue();
      WaitFor(true, action);
      break;
    case kActionStop:
    case kActionStopOnce: {
      // The settings are copied and tuned to the action: kActionStopOnce polls every 1000 ms with
      // a 30000 ms timeout. The second Stop argument is true only for kActionStop.
      Supervisor::Options settings = supervisor_.Settings();
      ActionPolls polls = PollsOf(action);
      settings.pollMs = polls.intervalMs;
      settings.stopTimeoutMs = polls.count * polls.intervalMs;
      Supervisor stopper(settings);
      if (!stopper.Stop(message, action == kActionStop)) lastError_ = message;
      break;
    }
    default:
      break;
  }
  // Reaching here counts as performed even when Start or Stop failed; LastError then holds the
  // message.
  return true;
}

bool ServiceControlSupervisor::IsRunning(const std::string&) {
  return supervisor_.IsRunning();
}

}  // namespace scr
