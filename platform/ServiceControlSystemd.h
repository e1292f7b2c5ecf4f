#pragma once
// Service control through systemd: the unit "<name>.service" with systemctl.
#include "platform/ServiceControl.h"

namespace scr {

class ServiceControlSystemd : public ServiceControl {
 public:
  bool ServiceAction(const std::string& name, int action) override;
  bool IsRunning(const std::string& name) override;
  std::string LastError() const override { return lastError_; }

  // systemd manages this system and has the unit of name loaded.
  static bool Available(const std::string& name);
  static std::string UnitOf(const std::string& name) { return name + ".service"; }

 private:
  bool WaitFor(const std::string& name, bool running, int action);

  std::string lastError_;
};

}  // namespace scr
