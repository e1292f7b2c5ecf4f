#pragma once
// The service framework: runs a ServiceModule in the foreground, reports readiness to
// the supervisor or systemd, and turns SIGTERM and SIGINT into an orderly stop.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ServiceModule.h"
#include "platform/ServicePidFile.h"
#include "platform/ServiceReadiness.h"

namespace scr {

class ServiceApplication {
 public:
  struct Options {
    std::filesystem::path pidFile;  // empty: no pid file
  };

  // Blocks SIGTERM and SIGINT for the calling thread and every thread created after
  // it, so only the framework takes them. Create the application before any thread.
  explicit ServiceApplication(Options options);
  ~ServiceApplication();
  ServiceApplication(const ServiceApplication&) = delete;
  ServiceApplication& operator=(const ServiceApplication&) = delete;

  // Create, start, report readiness, execute until stopped. Returns the exit code:
  // 0 after an orderly stop, 1 when the start failed (the reason went to stderr and
  // to whoever waits for readiness).
  int Run(ServiceModule& module);

  // Handles a pending control request, waiting up to waitMs for one. A stop request
  // runs ServiceStop and terminates the application.
  void ProcessRequests(int waitMs);
  bool Terminated() const { return terminated_.load(); }
  // Asks for a stop from any thread of the process.
  void RequestStop();

 private:
  bool TakeStopRequest(int waitMs);
  void Fail(const std::string& reason);

  Options options_;
  ServiceReadiness readiness_;
  std::unique_ptr<ServicePidFile> pidFile_;
  ServiceModule* module_ = nullptr;
  std::atomic<bool> terminated_{false};
  int signalFd_ = -1;
  int wakeFd_ = -1;
};

}  // namespace scr
