#pragma once
// The built-in supervisor: starts the service program detached ("run" in the
// background), waits for its readiness, stops it with SIGTERM and reads its state
// from the pid file.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ServiceAccount.h"

namespace scr {

class Supervisor {
 public:
  struct Options {
    std::filesystem::path program;        // the service program
    std::vector<std::string> runArgs;     // arguments that make it run in the foreground
    std::filesystem::path pidFile;        // the file the running program holds
    int readyTimeoutMs = 30000;           // start: wait for readiness at most this long
    int stopTimeoutMs = 30000;            // stop: wait for the end at most this long
    int pollMs = 200;                     // stop: one poll of the pid file
    std::optional<ServiceAccount> runAs;  // start: the account the program runs as
  };

  explicit Supervisor(Options options) : options_(std::move(options)) {}

  // Starts the program unless it runs; true when it runs afterwards. message tells
  // what happened, or why the start failed (the program's own reason when it gave one).
  bool Start(std::string& message);
  // Sends SIGTERM (twice when sendTwice) and waits for the end; true when stopped.
  bool Stop(std::string& message, bool sendTwice = false);
  // Suspends or resumes the running program (SIGSTOP, SIGCONT); false when none runs.
  bool Pause();
  bool Continue();

  // The id of the running program, or nothing.
  std::optional<pid_t> RunningPid() const;
  // Running and not suspended.
  bool IsRunning() const;

  const Options& Settings() const { return options_; }

 private:
  Options options_;
};

// Where a service installed in servicePath keeps its pid file.
std::filesystem::path DefaultPidFile(const std::filesystem::path& servicePath);

}  // namespace scr
