#pragma once
// Service control through systemd: the unit "<name>.service" with systemctl.
#include "platform/ServiceControl.h"

namespace scr {

class ServiceControlSystemd : public ServiceControl {
 public:
  static constexpr const char* kRuntimeFolder = "/run/systemd/system";

  // runtimeFolder: the folder whose presence says systemd manages the system.
  explicit ServiceControlSystemd(std::string name = kServiceName,
                                 std::filesystem::path runtimeFolder = kRuntimeFolder)
      : name_(std::move(name)), runtimeFolder_(std::move(runtimeFolder)) {}

  bool ServiceAction(const std::string& name, int action) override;
  bool IsRunning(const std::string& name) override;
  std::string LastError() const override { return lastError_; }
  std::string BackendName() const override { return "systemd"; }
  bool Installed() const override { return Available(name_, runtimeFolder_); }
  std::filesystem::path ProgramPath() const override { return ProgramOf(name_); }

  // systemd manages this system and has the unit of name loaded.
  static bool Available(const std::string& name,
                        const std::filesystem::path& runtimeFolder = kRuntimeFolder);
  static std::string UnitOf(const std::string& name) { return name + ".service"; }
  // The program the unit starts (the path of its ExecStart); empty when unknown.
  static std::filesystem::path ProgramOf(const std::string& name);
  // The path= field of systemctl's ExecStart property text.
  static std::filesystem::path ProgramOfExecStart(const std::string& property);

 private:
  bool WaitFor(const std::string& name, bool running, int action);

  std::string name_;
  std::filesystem::path runtimeFolder_;
  std::string lastError_;
};

}  // namespace scr
