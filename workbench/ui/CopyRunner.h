#pragma once
// Puts a grid's selected area on the clipboard. A small area goes at once, as text
// and as an HTML table; a large one is turned into text off the window's thread
// with a progress dialog (rows done of all, and 取消), and reaches the clipboard when
// it is complete; the runner then removes itself.
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <memory>

#include "workbench/core/CopyText.h"
#include "workbench/core/GridSnapshot.h"

class QProgressDialog;
class QWidget;

class TCopyRunner : public QObject {
  Q_OBJECT

 public:
  // Null when the area went to the clipboard at once.
  static TCopyRunner* Start(TGridSnapshot snapshot, QWidget* window);
  ~TCopyRunner() override;

  void Cancel();

 signals:
  // copied: false after a cancel.
  void Ended(bool copied);

 private:
  TCopyRunner(TGridSnapshot snapshot, QWidget* window);
  void Done();

  size_t rows_ = 0;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::shared_ptr<std::atomic<size_t>> done_;
  QFutureWatcher<std::shared_ptr<TCopyText>> watcher_;
  QTimer progressTimer_;
  QPointer<QProgressDialog> progress_;
};
