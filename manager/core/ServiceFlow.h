#pragma once
// The steps of the start and stop commands, run on a worker thread: they only call
// the service control and describe the outcome, which the framework applies on the
// window's thread.
#include <string>
#include <vector>

namespace scr {

class TServiceCtrl;

struct ServiceOutcome {
  std::vector<std::string> lines;  // console lines, in order
  bool running = false;            // stop controls on (true) or start controls on
  bool consoleTimerOn = false;     // the service was started or found running
};

class TServiceFlow {
 public:
  static constexpr const char* kStartFailed = "由于未知原因,数据交换服务未能启动.";
  static constexpr const char* kReasonPrefix = "原因: ";
  static constexpr const char* kStopping = "正在停止服务...";
  static constexpr const char* kStopped = "服务已停止.";

  // Action 1, then the running state; a service that does not run gives the failure
  // line and, when known, its reason.
  static ServiceOutcome Start(TServiceCtrl& ctrl);
  // Action 4 and the running state; the lines after kStopping: the reason of a
  // stop that could not be sent, when known, and always kStopped.
  static ServiceOutcome Stop(TServiceCtrl& ctrl);
};

}  // namespace scr
