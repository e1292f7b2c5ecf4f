#pragma once
// The handlers a service program gives to the service framework (ServiceApplication).
#include <string>

namespace scr {

class ServiceModule {
 public:
  virtual ~ServiceModule() = default;

  // Builds everything; an exception ends the start-up and is reported as its reason.
  virtual void ServiceCreate() = 0;
  // Lets the service run. started = false refuses the start; StartError() says why.
  virtual void ServiceStart(bool& started) = 0;
  // Orderly stop; never reports failure.
  virtual void ServiceStop(bool& stopped) = 0;
  // The run loop of the service thread; returns when the framework is terminated.
  virtual void ServiceExecute() = 0;

  virtual std::string StartError() const { return {}; }
};

}  // namespace scr
