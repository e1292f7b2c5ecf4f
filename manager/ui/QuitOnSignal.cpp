#include "manager/ui/QuitOnSignal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

namespace scr {
namespace {

int pipeEnds[2] = {-1, -1};  // written by the handler, read on the window's thread

}  // namespace

TQuitOnSignal::TQuitOnSignal(QObject* parent) : QObject(parent) {
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TQuitOnSignal::Arrived);
  struct sigaction action {};
  action.sa_handler = &TQuitOnSignal::Handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

TQuitOnSignal::~TQuitOnSignal() {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
}

void TQuitOnSignal::Handler(int signal) {
  const char byte = char(signal);
  [[maybe_unused]] ssize_t written = ::write(pipeEnds[1], &byte, 1);
}

void TQuitOnSignal::Arrived() {
  char byte = 0;
  while (::read(pipeEnds[0], &byte, 1) > 0) {
  }
  // Closing the windows runs their close handlers (a running start or stop is waited for).
  QApplication::closeAllWindows();
  QApplication::quit();
}

}  // namespace scr
