/*
 * Implements ServiceControl by running systemctl as a child process and reading its output. The
 * unit is available when the runtime folder exists and LoadState is "loaded"; it is running only
 * when ActiveState is "active". Start and stop are sent with --no-block and then polled through
 * IsRunning within the action's PollsOf budget. Pause and continue send SIGSTOP or SIGCONT to the
 * unit without waiting.
 */
#include "platform/ServiceControlSystemd.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace scr {
namespace {

// Runs systemctl with args; returns its exit code (-1 when it could not run) and
// what it wrote to the stream asked for (standard output, else standard error) in
// text, blanks and line breaks at the end removed.
int Systemctl(const std::vector<std::string>& args, std::string* text, bool errors = false) {
  std::vector<std::string> all{"systemctl"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of all, which must stay alive until the spawn.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The requested stream goes to the pipe and the other to /dev/null. With errors = true, stderr
  // (fd 2) feeds the pipe and stdout is discarded.
  posix_spawn_file_actions_adddup2(&actions, pipe[1], errors ? 2 : 1);
  posix_spawn_file_actions_addopen(&actions, errors ? 1 : 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawnp searches PATH for systemctl and passes this process's environment. The pipe ends
  // are close-on-exec, but the duplicated descriptor stays open in the child.
  int rc = posix_spawnp(&pid, "systemctl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  if (rc != 0) {
    ::close(pipe[0]);
    return -1;
  }
  // The parent's write end was closed above, so end of file comes once the child's copy is gone.
  // An interrupted read is retried.
  std::string read;
  char buffer[1024];
  for (;;) {
    ssize_t n = ::read(pipe[0], buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    read.append(buffer, size_t(n));
  }
  ::close(pipe[0]);
  int status = 0;
  // Interrupted waits are repeated so the child is always reaped.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (text) {
    while (!read.empty() && (read.back() == '\n' || read.back() == ' ')) read.pop_back();
    *text = read;
  }
  // A child ended by a signal yields -1, just like a spawn that failed.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool ServiceControlSystemd::Available(const std::string& name,
                                      const std::filesystem::path& runtimeFolder) {
  std::error_code ignored;
  // Without the runtime folder, systemctl is never run.
  if (!std::filesystem::is_directory(runtimeFolder, ignored)) return false;
  std::string loadState;
  if (Systemctl({"show", "--property=LoadState", "--value", UnitOf(name)}, &loadState) != 0)
    return false;
  return loadState == "loaded";
}

// Takes the text after the first "path=" up to " ;" or the end; "{ path=/a/b ; argv[]=x }" gives
// /a/b. Text without "path=" gives an empty path.
std::filesystem::path ServiceControlSystemd::ProgramOfExecStart(const std::string& property) {
  // "{ path=/opt/scrivane/bin/scrivanesrv ; argv[]=... ; ... }"
  const auto at = property.find("path=");
  if (at == std::string::npos) return {};
  // 5 is the length of "path=".
  const auto begin = at + 5;
  auto end = property.find(" ;", begin);
  if (end == std::string::npos) end = property.size();
  return property.substr(begin, end - begin);
}

std::filesystem::path ServiceControlSystemd::ProgramOf(const std::string& name) {
  std::string execStart;
  // Any non-zero exit, a failed spawn included, gives an empty path, which SameFolder treats as no
  // match.
  if (Systemctl({"show", "--property=ExecStart", "--value", UnitOf(name)}, &execStart) != 0)
    return {};
  return ProgramOfExecStart(execStart);
}

bool ServiceControlSystemd::WaitFor(const std::string& name, bool running, int action) {
  ActionPolls polls = PollsOf(action);
  for (int i = 0; i < polls.count; ++i) {
    if (IsRunning(name) == running) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(polls.intervalMs));
  }
  return IsRunning(name) == running;
}

bool ServiceControlSystemd::ServiceAction(const std::string& name, int action) {
  lastError_.clear();
  // Checked again for each action, against the runtime folder given at construction.
  if (!Available(name, runtimeFolder_)) {
    lastError_ = "unit " + UnitOf(name) + " is not installed";
    return false;
  }
  const std::string unit = UnitOf(name);
  // A refusal says why in systemctl's own words ("Access denied", "Unit ... is
  // masked"); the exit code alone only when it said nothing.
  auto run = [&](const std::vector<std::string>& args) {
    std::string message;
    // Standard error is captured here, since that is where systemctl states its refusals.
    int rc = Systemctl(args, &message, /*errors=*/true);
    if (rc != 0)
      lastError_ = !message.empty() ? message
                                    : "systemctl " + args.front() + " " + unit + " failed (" +
                                          std::to_string(rc) + ")";
    return rc;
  };
  switch (action) {
    case kActionStart:
      // --no-block: the wait below is the polls of the action.
      if (run({"start", "--no-block", unit}) != 0) return false;
      WaitFor(name, true, action);
      break;
    case kActionPause:
      // systemd keeps a suspended unit "active": nothing to wait for.
      if (run({"kill", "--signal=SIGSTOP", unit}) != 0) return false;
      break;
    case kActionContinue:
      if (run({"kill", "--signal=SIGCONT", unit}) != 0) return false;
      break;
    case kActionStop:
    case kActionStopOnce:
      if (run({"stop", "--no-block", unit}) != 0) return false;
      WaitFor(name, false, action);
      break;
    default:
      break;
  }
  return true;
}

bool ServiceControlSystemd::IsRunning(const std::string& name) {
  std::string state;
  // The exit code is ignored: a failed call leaves state empty, which reads as not running. States
  // such as "activating" also read as not running.
  Systemctl({"show", "--property=ActiveState", "--value", UnitOf(name)}, &state);
  return state == "active";
}

}  // namespace scr
