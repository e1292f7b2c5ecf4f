#pragma once
// The request processor the service gives every worker.
#include "service/RequestDispatcher.h"

namespace scr {

DispatcherFactory DefaultDispatcherFactory();

}  // namespace scr
