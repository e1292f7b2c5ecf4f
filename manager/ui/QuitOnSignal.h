#pragma once
// Ends the event loop on SIGTERM, SIGINT or SIGHUP (a logout, Ctrl-C), so the
// window closes normally and the status slots are released.
#include <QObject>

class QSocketNotifier;

namespace scr {

class TQuitOnSignal : public QObject {
  Q_OBJECT
 public:
  explicit TQuitOnSignal(QObject* parent = nullptr);
  ~TQuitOnSignal() override;

 private:
  static void Handler(int signal);
  void Arrived();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace scr
