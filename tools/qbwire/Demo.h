#pragma once
// A self-contained demonstration on loopback: a service half that answers a
// SHAKEHAND and a SELECT, a client half that sends them, and a relay between the
// two that prints every packet as it crosses.
#include "tools/qbwire/PacketReport.h"

namespace scr::qbwire {

int RunDemo(const ReportOptions& options);

}  // namespace scr::qbwire
