/*
 * Wraps a ServiceControl back end made by a factory and guards every call with one mutex, so
 * callers on different threads take turns. A null back end answers false or empty.
 */
#include "manager/core/ServiceCtrl.h"

namespace scr {

TServiceCtrl::TServiceCtrl(const std::filesystem::path& servicePath)
    : TServiceCtrl(Factory([servicePath] { return MakeServiceControl(servicePath); })) {}

TServiceCtrl::TServiceCtrl(Factory factory) : factory_(std::move(factory)) {
  control_ = factory_();
}

void TServiceCtrl::ReopenManager() {
  std::lock_guard lock(mutex_);
  control_ = factory_();
  // The factory is called a second time only when the first call returns null.
  if (!control_) control_ = factory_();  // one more try, as the manager did
}

bool TServiceCtrl::ServiceAction(const std::string& name, int action) {
  std::lock_guard lock(mutex_);
  return control_ && control_->ServiceAction(name, action);
}

bool TServiceCtrl::IsRunning(const std::string& name) {
  // ReopenManager takes the lock itself and releases it before the lock below, since one thread
  // cannot lock a std::mutex twice.
  ReopenManager();
  std::lock_guard lock(mutex_);
  return control_ && control_->IsRunning(name);
}

std::string TServiceCtrl::LastError() const {
  std::lock_guard lock(mutex_);
  return control_ ? control_->LastError() : std::string();
}

std::string TServiceCtrl::BackendName() const {
  std::lock_guard lock(mutex_);
  return control_ ? control_->BackendName() : std::string();
}

bool TServiceCtrl::Installed() const {
  std::lock_guard lock(mutex_);
  return control_ && control_->Installed();
}

std::filesystem::path TServiceCtrl::ProgramPath() const {
  std::lock_guard lock(mutex_);
  return control_ ? control_->ProgramPath() : std::filesystem::path();
}

}  // namespace scr
