#include "manager/core/ServiceFlow.h"

#include "manager/core/ServiceCtrl.h"

namespace scr {

ServiceOutcome TServiceFlow::Start(TServiceCtrl& ctrl) {
  ServiceOutcome outcome;
  const bool performed = ctrl.ServiceAction(kServiceName, kActionStart);
  const std::string reason = ctrl.LastError();
  if (performed) outcome.consoleTimerOn = true;
  outcome.running = ctrl.IsRunning(kServiceName);
  if (outcome.running) {
    outcome.consoleTimerOn = true;
  } else {
    outcome.lines.push_back(kStartFailed);
    if (!reason.empty()) outcome.lines.push_back(kReasonPrefix + reason);
  }
  return outcome;
}

ServiceOutcome TServiceFlow::Stop(TServiceCtrl& ctrl) {
  ServiceOutcome outcome;
  const bool performed = ctrl.ServiceAction(kServiceName, kActionStop);
  const std::string reason = ctrl.LastError();  // the state query below reopens the control
  // A stop that was sent enables start even when the service outlasted the polls;
  // one that could not be sent leaves the controls to the state.
  outcome.running = performed ? false : ctrl.IsRunning(kServiceName);
  if (!performed && !reason.empty()) outcome.lines.push_back(kReasonPrefix + reason);
  outcome.lines.push_back(kStopped);
  return outcome;
}

}  // namespace scr
