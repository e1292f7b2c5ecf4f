#pragma once
// Starting, stopping and querying the data service from another program (the manager).
// Two back ends: systemd when the service's unit is installed and systemd runs, the
// built-in supervisor otherwise.
#include <filesystem>
#include <memory>
#include <string>

namespace scr {

inline constexpr const char* kServiceName = "ScrivaneService";

enum ServiceActionCode : int {
  kActionStart = 1,
  kActionPause = 2,
  kActionContinue = 3,
  kActionStop = 4,      // stop request sent twice, wait up to 150 x 200 ms
  kActionStopOnce = 5,  // stop request sent once, wait up to 30 x 1000 ms
};

class ServiceControl {
 public:
  virtual ~ServiceControl() = default;

  // Performs the action and waits for its state within the action's polls. False when
  // the service cannot be reached at all (not installed, no right); true otherwise,
  // whatever state the service reached. Unknown actions do nothing and answer true.
  virtual bool ServiceAction(const std::string& name, int action) = 0;
  // True only while the service runs.
  virtual bool IsRunning(const std::string& name) = 0;
  // Text of the last failure, for the caller's console.
  virtual std::string LastError() const = 0;
  // "systemd" or "supervisor", for the caller's status line.
  virtual std::string BackendName() const = 0;
  // Whether there is a service to control at all (a loaded unit, or an executable
  // service program in the folder), and where its program is.
  virtual bool Installed() const = 0;
  virtual std::filesystem::path ProgramPath() const = 0;
};

// The systemd back end when systemd runs, knows the unit of name and the unit's
// program lies in servicePath; else the supervisor of the service installed in
// servicePath. So a staged tree given by its folder never drives an installed unit.
std::unique_ptr<ServiceControl> MakeServiceControl(const std::filesystem::path& servicePath,
                                                   const std::string& name = kServiceName);

// How many polls, and how far apart, an action waits for its state.
struct ActionPolls {
  int count = 0;
  int intervalMs = 0;
};
ActionPolls PollsOf(int action);

}  // namespace scr
