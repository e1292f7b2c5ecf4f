// The program of a systemd unit, read from systemctl's ExecStart property: the
// manager drives a unit only when that program lies in its service folder.
#include <gtest/gtest.h>

#include "platform/ServiceControlSystemd.h"

namespace scr {
namespace {

TEST(ServiceControlSystemdTest, ProgramOfExecStart) {
  const struct {
    const char* property;
    const char* program;
  } cases[] = {
      {"{ path=/opt/scrivane/bin/scrivanesrv ; argv[]=/opt/scrivane/bin/scrivanesrv run ; "
       "ignore_errors=no ; start_time=[n/a] ; stop_time=[n/a] ; pid=0 ; code=(null) ; "
       "status=0/0 }",
       "/opt/scrivane/bin/scrivanesrv"},
      {"{ path=/usr/bin/x ; argv[]=/usr/bin/x }", "/usr/bin/x"},
      {"", ""},
      {"{ argv[]=/usr/bin/x }", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ServiceControlSystemd::ProgramOfExecStart(c.property), c.program) << c.property;
  }
}

}  // namespace
}  // namespace scr
