/*
 * Drives a ServiceModule through create, start, execute and stop, and turns SIGTERM and SIGINT
 * (read through a signalfd) and writes to an eventfd into one orderly stop. Run takes the optional
 * pid file, calls ServiceCreate and ServiceStart, reports readiness, then hands over to
 * ServiceExecute, whose loop is expected to call ProcessRequests; that call runs ServiceStop and
 * sets terminated_. Start-up failures release the pid file, print to stderr and go out through the
 * readiness channel.
 */
#include "platform/ServiceApplication.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>

namespace scr {
namespace {

sigset_t ControlSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

ServiceApplication::ServiceApplication(Options options) : options_(std::move(options)) {
  sigset_t set = ControlSignals();
  // The signals are blocked so they stay pending for the signalfd instead of ending the process.
  // SIGPIPE is ignored so writes to a closed pipe or socket return an error instead.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signalFd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  readiness_ = ServiceReadiness::FromEnvironment();
}

ServiceApplication::~ServiceApplication() {
  if (signalFd_ >= 0) ::close(signalFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void ServiceApplication::Fail(const std::string& reason) {
  // The pid file goes first: whoever learns of the failure finds the service not running.
  if (pidFile_) pidFile_->Release();
  std::fprintf(stderr, "scrivanesrv: %s\n", reason.c_str());
  readiness_.Failed(reason);
}

int ServiceApplication::Run(ServiceModule& module) {
  module_ = &module;
  if (!options_.pidFile.empty()) {
    pidFile_ = std::make_unique<ServicePidFile>(options_.pidFile);
    std::string error;
    if (!pidFile_->Acquire(error)) {
      pidFile_.reset();
      Fail(error);
      return 1;
    }
  }
  try {
    module.ServiceCreate();
  } catch (const std::exception& e) {
    Fail(std::string("start-up failed: ") + e.what());
    return 1;
  } catch (...) {
    Fail("start-up failed");
    return 1;
  }

  // A start refused through started = false, or by an std::exception, still gets ServiceStop to
  // undo what ServiceCreate built. The reason prefers the exception text, then StartError.
  bool started = false;
  std::string reason;
  try {
    module.ServiceStart(started);
  } catch (const std::exception& e) {
    started = false;
    reason = std::string("start failed: ") + e.what();
  }
  if (!started) {
    bool stopped = false;
    module.ServiceStop(stopped);
    if (reason.empty()) reason = module.StartError();
    Fail(reason.empty() ? "the service did not start" : reason);
    return 1;
  }

  readiness_.Ready();
  module.ServiceExecute();
  if (!terminated_) {
    // The run loop ended on its own: stop in order all the same.
    bool stopped = false;
    module.ServiceStop(stopped);
    terminated_ = true;
  }
  if (pidFile_) pidFile_->Release();
  return 0;
}

bool ServiceApplication::TakeStopRequest(int waitMs) {
  pollfd fds[2] = {{signalFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  // A negative wait is treated as zero, so the poll only checks and never blocks without end.
  int ready = ::poll(fds, 2, waitMs < 0 ? 0 : waitMs);
  if (ready <= 0) return false;
  bool stop = false;
  // Every queued signal record is drained so the signalfd stops reading as ready; any one of them
  // counts as a stop.
  if (fds[0].revents & POLLIN) {
    signalfd_siginfo info;
    while (::read(signalFd_, &info, sizeof(info)) == ssize_t(sizeof(info))) stop = true;
  }
  if (fds[1].revents & POLLIN) {
    uint64_t count = 0;
    // Reading the eventfd resets its counter, so several RequestStop calls collapse into one stop.
    if (::read(wakeFd_, &count, sizeof(count)) == ssize_t(sizeof(count))) stop = true;
  }
  return stop;
}

void ServiceApplication::ProcessRequests(int waitMs) {
  // Once terminated, later calls return at once, so a further signal does not run ServiceStop
  // again.
  if (terminated_) return;
  if (!TakeStopRequest(waitMs)) return;
  readiness_.Stopping();
  bool stopped = false;
  if (module_) module_->ServiceStop(stopped);
  terminated_ = true;
}

void ServiceApplication::RequestStop() {
  uint64_t one = 1;
  // Only bumps the eventfd counter; the stop itself happens in the next ProcessRequests. The write
  // result is discarded.
  if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof(one));
}

}  // namespace scr
