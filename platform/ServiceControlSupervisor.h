#pragma once
// Service control through the built-in supervisor (pid file and signals).
#include "platform/ServiceControl.h"
#include "platform/Supervisor.h"

namespace scr {

class ServiceControlSupervisor : public ServiceControl {
 public:
  // The service installed in servicePath: "<servicePath>/scrivanesrv run --root
  // <servicePath>", so the service uses the folder (and pid file) this control watches.
  // Started by root, it runs as the installation's account (ServiceAccount).
  explicit ServiceControlSupervisor(const std::filesystem::path& servicePath);

  bool ServiceAction(const std::string& name, int action) override;
  bool IsRunning(const std::string& name) override;
  std::string LastError() const override { return lastError_; }
  std::string BackendName() const override { return "supervisor"; }
  bool Installed() const override;
  std::filesystem::path ProgramPath() const override { return supervisor_.Settings().program; }

 private:
  bool WaitFor(bool running, int action);

  Supervisor supervisor_;
  std::string lastError_;
};

}  // namespace scr
