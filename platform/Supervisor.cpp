/*
 * Starts, stops, suspends and inspects the service through its pid file: each action first asks
 * ServicePidFile for the id of the running program. Start forks a child that starts a session of
 * its own and forks again, so the daemon is not a child of the caller. The daemon inherits the
 * write end of a pipe, whose number it finds in the variable named by kReadyFdVariable, and the
 * caller reads one line from the read end as the answer. Stop sends SIGTERM, then polls the pid
 * file until it names no running program or the time runs out.
 */
#include "platform/Supervisor.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/ServicePidFile.h"
#include "platform/ServiceReadiness.h"

// The caller's environment, copied for the child in Start.
extern char** environ;

namespace scr {
namespace {

// State letter of /proc/<pid>/stat ('R', 'S', 'T', 'Z', ...), or 0 when gone.
char ProcessState(pid_t pid) {
  // The line reads "pid (comm) state ...", and comm may itself hold spaces and parentheses, so the
  // last ')' is searched and the state sits two bytes after it: in "42 (a) b) S 1" that is 'S'.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return 0;
  auto close = text.rfind(')');
  // A missing ')' or a line that ends right after it gives 0, as a vanished process does.
  if (close == std::string::npos || close + 2 >= text.size()) return 0;
  return text[close + 2];
}

// Reads the readiness message: "READY", "FAIL <reason>", or "" when the pipe closed
// or the time ran out (timedOut tells which).
std::string ReadReadiness(int fd, int timeoutMs, bool& timedOut) {
  std::string text;
  // One deadline for the whole message: the time left is recomputed before each poll.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  timedOut = false;
  while (text.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      timedOut = true;
      return {};
    }
    pollfd pfd{fd, POLLIN, 0};
    int ready = ::poll(&pfd, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    // A poll time-out loops back, and the check of the time left then ends the wait.
    if (ready <= 0) continue;
    char buffer[512];
    ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    // 0 means every write end is closed: the daemon exited or closed it without a line, or no
    // daemon was ever made.
    if (n <= 0) break;
    text.append(buffer, size_t(n));
  }
  auto end = text.find('\n');
  // Only the first line counts; text without a newline (the pipe closed early) is returned as it
  // is.
  return end == std::string::npos ? text : text.substr(0, end);
}

// The account's groups: its own and those that list it by name.
std::vector<gid_t> GroupsOf(const ServiceAccount& account) {
  std::vector<gid_t> groups{account.gid};
  const passwd* user = ::getpwuid(account.uid);
  // Without a passwd entry, only the primary group is used.
  if (user == nullptr) return groups;
  int count = 32;
  groups.resize(size_t(count));
  // getgrouplist fails when 32 entries are too few and sets count to the number needed; the second
  // call then fills the larger vector.
  if (::getgrouplist(user->pw_name, account.gid, groups.data(), &count) < 0) {
    groups.resize(size_t(count));
    ::getgrouplist(user->pw_name, account.gid, groups.data(), &count);
  }
  groups.resize(size_t(count));
  return groups;
}

}  // namespace

std::filesystem::path DefaultPidFile(const std::filesystem::path& servicePath) {
  return servicePath / "scrivanesrv.pid";
}

std::optional<pid_t> Supervisor::RunningPid() const {
  return ServicePidFile::RunningPid(options_.pidFile);
}

bool Supervisor::IsRunning() const {
  auto pid = RunningPid();
  if (!pid) return false;
  char state = ProcessState(*pid);
  // 'T' and 't' are stopped states and 'Z' a zombie, so a paused service counts as not running; 0
  // means its /proc entry could not be read.
  return state != 0 && state != 'T' && state != 't' && state != 'Z';
}

bool Supervisor::Start(std::string& message) {
  // A running service counts as success, with nothing started.
  if (auto pid = RunningPid()) {
    message = "already running (pid " + std::to_string(*pid) + ")";
    return true;
  }
  int pipeFds[2];
  // O_CLOEXEC keeps both ends out of other programs; only the daemon clears it, and only on the
  // write end.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    message = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  // Everything the child needs is prepared before fork: only async-signal-safe calls after it.
  std::vector<std::string> args;
  args.push_back(options_.program.string());
  args.insert(args.end(), options_.runArgs.begin(), options_.runArgs.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  std::string readyPrefix = std::string(kReadyFdVariable) + "=";
  // Drops any inherited readiness variable and NOTIFY_SOCKET, so the child sees exactly the one
  // readiness variable added below.
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, readyPrefix.c_str(), readyPrefix.size()) != 0 &&
        std::strncmp(*e, "NOTIFY_SOCKET=", 14) != 0)
      env.emplace_back(*e);
  }
  // fork keeps descriptor numbers, so this number is valid in the daemon too.
  env.push_back(readyPrefix + std::to_string(pipeFds[1]));
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The failure lines end in the newline ReadReadiness waits for.
  std::string execFailed = "FAIL cannot run " + options_.program.string() + "\n";
  std::vector<gid_t> groups;
  if (options_.runAs) groups = GroupsOf(*options_.runAs);
  const std::string switchFailed = "FAIL cannot run as user " +
                                   (options_.runAs ? std::to_string(options_.runAs->uid) : "") +
                                   "\n";

  pid_t child = ::fork();
  // A failed fork closes both ends, as no child will use them.
  if (child < 0) {
    message = std::string("cannot fork: ") + std::strerror(errno);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return false;
  }
  if (child == 0) {
    // First child: detach into a session of its own and leave the daemon to init,
    // so no long-lived parent (the manager) collects a zombie later.
    ::setsid();
    pid_t daemon = ::fork();
    // The first child exits at once; if the second fork failed, no writer is left and the caller
    // reads the end of the pipe, reported as "the service ended before it was ready".
    if (daemon != 0) _exit(daemon < 0 ? 1 : 0);
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      // Closes the extra descriptor only when it is not one of 0 to 2 itself.
      if (null > 2) ::close(null);
    }
    // The write end must survive execve; the read end keeps FD_CLOEXEC and is closed by the exec.
    int flags = ::fcntl(pipeFds[1], F_GETFD);
    ::fcntl(pipeFds[1], F_SETFD, flags & ~FD_CLOEXEC);
    // The signal mask outlives execve, so it is emptied for the service.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Groups and group id must change before setuid, which takes away the right to change them.
    if (options_.runAs &&
        (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(options_.runAs->gid) != 0 ||
         ::setuid(options_.runAs->uid) != 0)) {
      (void)!::write(pipeFds[1], switchFailed.data(), switchFailed.size());
      _exit(127);
    }
    ::execve(argv[0], argv.data(), envp.data());
    (void)!::write(pipeFds[1], execFailed.data(), execFailed.size());
    _exit(127);
  }
  ::close(pipeFds[1]);
  int status = 0;
  // Reaps the first child, which ends right after its fork, retrying after signals.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  bool timedOut = false;
  std::string reply = ReadReadiness(pipeFds[0], options_.readyTimeoutMs, timedOut);
  ::close(pipeFds[0]);
  if (reply == "READY") {
    // The pid is read again from the file; without one the message is just "started".
    auto pid = RunningPid();
    message = "started" + (pid ? " (pid " + std::to_string(*pid) + ")" : std::string());
    return true;
  }
  // rfind at position 0 tests for the prefix "FAIL ".
  if (reply.rfind("FAIL ", 0) == 0) {
    message = reply.substr(5);
    return false;
  }
  if (timedOut) {
    if (auto pid = RunningPid()) ::kill(*pid, SIGTERM);
    // Whole seconds only: 2500 ms reads "2 s".
    message = "not ready within " + std::to_string(options_.readyTimeoutMs / 1000) + " s";
    return false;
  }
  message = "the service ended before it was ready (see its log)";
  return false;
}

bool Supervisor::Stop(std::string& message, bool sendTwice) {
  auto pid = RunningPid();
  // Nothing to stop counts as success.
  if (!pid) {
    message = "not running";
    return true;
  }
  if (::kill(*pid, SIGTERM) != 0) {
    message = "cannot signal pid " + std::to_string(*pid) + ": " + std::strerror(errno);
    return false;
  }
  // The result of the second signal is not checked.
  if (sendTwice) ::kill(*pid, SIGTERM);
  ::kill(*pid, SIGCONT);  // a suspended service must run to stop
  // 30000 ms at 200 ms per poll gives 150; the loop below makes 151 checks, the first without
  // sleeping; a pollMs of 0 or less divides by 1.
  int polls = options_.stopTimeoutMs / (options_.pollMs > 0 ? options_.pollMs : 1);
  for (int i = 0; i <= polls; ++i) {
    if (!RunningPid()) {
      message = "stopped";
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(options_.pollMs));
  }
  message = "still running after " + std::to_string(options_.stopTimeoutMs / 1000) + " s";
  return false;
}

bool Supervisor::Pause() {
  auto pid = RunningPid();
  // True only when a pid was found and the signal was sent.
  return pid && ::kill(*pid, SIGSTOP) == 0;
}

bool Supervisor::Continue() {
  auto pid = RunningPid();
  return pid && ::kill(*pid, SIGCONT) == 0;
}

}  // namespace scr
