// The service framework: the order of the module's handlers, readiness and failure
// reports, the pid file, and the supervisor's start failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ServiceApplication.h"
#include "platform/ServicePidFile.h"
#include "platform/ServiceReadiness.h"
#include "platform/Supervisor.h"

namespace scr::test {
namespace {

namespace fs = std::filesystem;

// Puts the process id in the name so that test processes running side by side do not share files.
fs::path TempPath(const std::string& name) {
  return fs::temp_directory_path() / ("scr_fw_" + std::to_string(::getpid()) + "_" + name);
}

// The supervisor's pipe as the service sees it: its write end named in the environment.
class ReadyPipe {
 public:
  // The read end stays with the test. Only the write end's number goes into the environment, where
  // the application looks for it.
  ReadyPipe() {
    EXPECT_EQ(::pipe2(fds_, O_CLOEXEC), 0);
    ::setenv(kReadyFdVariable, std::to_string(fds_[1]).c_str(), 1);
  }
  ~ReadyPipe() {
    ::unsetenv(kReadyFdVariable);
    ::close(fds_[0]);
  }
  // Everything written, once the writer has closed its end.
  std::string Message() {
    // read returns 0 only once every write end is closed, so this loop ends only after the
    // application has closed the descriptor named in the environment.
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof(buffer))) > 0;) text.append(buffer, n);
    return text;
  }

 private:
  int fds_[2] = {-1, -1};
};

// Records each handler call in calls, in order. failCreate and refuseStart pick which step fails.
// ServiceExecute keeps serving until the application is terminated.
class ScriptedModule : public ServiceModule {
 public:
  explicit ScriptedModule(ServiceApplication& application) : application_(application) {}

  void ServiceCreate() override {
    calls.push_back("create");
    if (failCreate) throw std::runtime_error("instance list missing");
  }
  void ServiceStart(bool& started) override {
    calls.push_back("start");
    started = !refuseStart;
  }
  void ServiceStop(bool& stopped) override {
    calls.push_back("stop");
    stopped = true;
  }
  void ServiceExecute() override {
    calls.push_back("execute");
    // Checked while the service runs, so the test can tell that the pid file exists during
    // execution and is gone after Run returns.
    pidFileSeen = fs::exists(pidFile);
    while (!application_.Terminated()) application_.ProcessRequests(200);
  }
  // This text is what the failure report carries when start is refused, after "FAIL ".
  std::string StartError() const override { return "cannot listen on 127.0.0.1:1: in use"; }

  bool failCreate = false;
  bool refuseStart = false;
  bool pidFileSeen = false;
  fs::path pidFile;
  std::vector<std::string> calls;

 private:
  ServiceApplication& application_;
};

TEST(ServiceApplicationTest, RunsTheHandlersInOrderAndStopsOnRequest) {
  ReadyPipe pipe;
  fs::path pidFile = TempPath("run.pid");
  ServiceApplication application({pidFile});
  ScriptedModule module(application);
  module.pidFile = pidFile;
  std::thread stopper([&] {
    // The stop request may come before the run loop: it waits for the loop.
    application.RequestStop();
  });
  EXPECT_EQ(application.Run(module), 0);
  stopper.join();
  // Run returns 0 and calls the four handlers once each in this order. It removes its pid file and
  // writes exactly one "READY" line to the pipe.
  EXPECT_EQ(module.calls, (std::vector<std::string>{"create", "start", "execute", "stop"}));
  EXPECT_TRUE(module.pidFileSeen);
  EXPECT_FALSE(fs::exists(pidFile));
  EXPECT_EQ(pipe.Message(), "READY\n");
}

// calls shows that a create that throws stops every later handler, while a refused start still
// runs stop. message is the whole text written to the pipe.
TEST(ServiceApplicationTest, ReportsWhyTheServiceDidNotStart) {
  struct Case {
    const char* name;
    bool failCreate;
    bool refuseStart;
    std::vector<std::string> calls;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"create throws", true, false, {"create"}, "FAIL start-up failed: instance list missing\n"},
      {"start refused",
       false,
       true,
       {"create", "start", "stop"},
       "FAIL cannot listen on 127.0.0.1:1: in use\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadyPipe pipe;
    fs::path pidFile = TempPath("fail.pid");
    ServiceApplication application({pidFile});
    ScriptedModule module(application);
    module.failCreate = c.failCreate;
    module.refuseStart = c.refuseStart;
    // Each failure makes Run return 1 and leaves no pid file that reads as running.
    EXPECT_EQ(application.Run(module), 1);
    EXPECT_EQ(module.calls, c.calls);
    EXPECT_EQ(pipe.Message(), c.message);
    EXPECT_EQ(ServicePidFile::RunningPid(pidFile), std::nullopt);
  }
}

// The holder is this same process, so the refusal names getpid(). No handler runs, and the
// holder's file stays in place.
TEST(ServiceApplicationTest, RefusesToRunBesideAnotherHolderOfThePidFile) {
  fs::path pidFile = TempPath("held.pid");
  ServicePidFile holder(pidFile);
  std::string error;
  ASSERT_TRUE(holder.Acquire(error)) << error;

  ReadyPipe pipe;
  ServiceApplication application({pidFile});
  ScriptedModule module(application);
  EXPECT_EQ(application.Run(module), 1);
  EXPECT_TRUE(module.calls.empty());
  EXPECT_EQ(pipe.Message(), "FAIL already running (pid " + std::to_string(::getpid()) + ")\n");
  EXPECT_TRUE(fs::exists(pidFile));
}

// RunningPid goes by whether the file is held, not by its content. A left-behind file that names
// 999999 reads as no running pid, and so does a path that never existed.
TEST(ServicePidFileTest, OnlyAHeldFileReadsAsRunning) {
  fs::path path = TempPath("state.pid");
  {
    // A file left behind by a process that ended (nobody holds it).
    std::ofstream stale(path);
    stale << "999999\n";
  }
  EXPECT_EQ(ServicePidFile::RunningPid(path), std::nullopt);

  ServicePidFile file(path);
  std::string error;
  ASSERT_TRUE(file.Acquire(error)) << error;
  EXPECT_EQ(ServicePidFile::RunningPid(path), ::getpid());
  file.Release();
  // Release deletes the file as well as letting it go.
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(ServicePidFile::RunningPid(path), std::nullopt);
  EXPECT_EQ(ServicePidFile::RunningPid(TempPath("never.pid")), std::nullopt);
}

// Covers three ways a start can fail: the program cannot be run, the child exits without writing
// anything, or the child writes a FAIL line. In the last case the message is the text after "FAIL
// ".
TEST(SupervisorTest, AStartThatFailsSaysWhy) {
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"program missing", "/nonexistent/scrivanesrv", {}, "cannot run /nonexistent/scrivanesrv"},
      {"ends before ready",
       "/bin/sh",
       {"-c", "exit 3"},
       "the service ended before it was ready (see its log)"},
      {"tells its reason",
       "/bin/sh",
       {"-c", "echo 'FAIL port in use' >&$SCRIVANE_READY_FD"},
       "port in use"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Supervisor::Options options;
    options.program = c.program;
    options.runArgs = c.args;
    options.pidFile = TempPath("supervised.pid");
    Supervisor supervisor(options);
    std::string message;
    EXPECT_FALSE(supervisor.Start(message));
    EXPECT_EQ(message, c.message);
    // No failed start leaves the supervisor counting the service as running.
    EXPECT_FALSE(supervisor.IsRunning());
  }
}

TEST(SupervisorTest, StopOfAServiceThatDoesNotRunSucceeds) {
  Supervisor::Options options;
  options.program = "/bin/true";
  options.pidFile = TempPath("absent.pid");
  Supervisor supervisor(options);
  std::string message;
  // Stopping a service that is not running counts as success and says so in the message.
  EXPECT_TRUE(supervisor.Stop(message));
  EXPECT_EQ(message, "not running");
}

}  // namespace
}  // namespace scr::test
