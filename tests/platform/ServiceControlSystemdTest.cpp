// The program of a systemd unit, read from systemctl's ExecStart property: the
// manager drives a unit only when that program lies in its service folder. Start
// and stop through a stand-in systemctl on PATH: the unit's state follows, and a
// refusal gives systemctl's own message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "TempDir.h"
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

// A systemctl that keeps the unit's state in files of its folder: "load" (the
// LoadState), "active" (the ActiveState) and "refuse" (when present, start and stop
// fail with its text on standard error).
class FakeSystemctl {
 public:
  FakeSystemctl() {
    std::filesystem::create_directories(dir_ / "bin");
    std::filesystem::create_directories(dir_ / "runtime");
    const auto script = dir_ / "bin" / "systemctl";
    test::WriteBytes(script,
                     "#!/bin/sh\n"
                     "d=$(dirname \"$0\")/..\n"
                     "case \"$1\" in\n"
                     "  show)\n"
                     "    case \"$2\" in\n"
                     "      --property=LoadState) cat \"$d/load\" ;;\n"
                     "      --property=ActiveState) cat \"$d/active\" ;;\n"
                     "    esac ;;\n"
                     "  start|stop)\n"
                     "    if [ -f \"$d/refuse\" ]; then cat \"$d/refuse\" >&2; exit 1; fi\n"
                     "    if [ \"$1\" = start ]; then echo active; else echo inactive; fi "
                     "> \"$d/active\" ;;\n"
                     "esac\n");
    ::chmod(script.c_str(), 0755);
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    ::setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath_).c_str(), 1);
  }
  ~FakeSystemctl() { ::setenv("PATH", oldPath_.c_str(), 1); }

  void Set(const char* file, const std::string& text) { test::WriteBytes(dir_ / file, text); }
  std::filesystem::path Runtime() const { return dir_ / "runtime"; }

 private:
  test::TempDir dir_;
  std::string oldPath_;
};

TEST(ServiceControlSystemdTest, StartAndStopThroughSystemctl) {
  const std::string refusal =
      "Failed to start ScrivaneService.service: Access denied\n"
      "See system logs and 'systemctl status ScrivaneService.service' for details.";
  const struct {
    const char* name;
    const char* load;
    const char* activeBefore;
    const char* refuse;  // null: systemctl does what it is asked
    int action;
    bool performed;
    bool runningAfter;
    std::string error;
  } cases[] = {
      {"start", "loaded", "inactive", nullptr, kActionStart, true, true, ""},
      {"stop", "loaded", "active", nullptr, kActionStop, true, false, ""},
      {"not installed", "not-found", "inactive", nullptr, kActionStart, false, false,
       "unit ScrivaneService.service is not installed"},
      {"start refused", "loaded", "inactive", refusal.c_str(), kActionStart, false, false, refusal},
      {"stop refused", "loaded", "active", "Failed to stop ScrivaneService.service: Access denied",
       kActionStop, false, true, "Failed to stop ScrivaneService.service: Access denied"},
      {"refused without a word", "loaded", "inactive", "", kActionStart, false, false,
       "systemctl start ScrivaneService.service failed (1)"},
  };
  for (const auto& c : cases) {
    FakeSystemctl systemctl;
    systemctl.Set("load", c.load);
    systemctl.Set("active", c.activeBefore);
    if (c.refuse) systemctl.Set("refuse", c.refuse);
    ServiceControlSystemd control(kServiceName, systemctl.Runtime());
    EXPECT_EQ(control.Installed(), std::string(c.load) == "loaded") << c.name;
    EXPECT_EQ(control.ServiceAction(kServiceName, c.action), c.performed) << c.name;
    EXPECT_EQ(control.IsRunning(kServiceName), c.runningAfter) << c.name;
    EXPECT_EQ(control.LastError(), c.error) << c.name;
  }
  // Without systemd running the system, no unit is there to drive.
  FakeSystemctl systemctl;
  systemctl.Set("load", "loaded");
  EXPECT_FALSE(ServiceControlSystemd(kServiceName, systemctl.Runtime() / "missing").Installed());
}

}  // namespace
}  // namespace scr
