#pragma once
// Runs an export off the window's thread with a progress dialog (rows written of
// all, and 取消), reports a failure through the desktop face and removes itself
// when the export has ended.
#include <QObject>
#include <QPointer>

#include "workbench/core/ExportCommands.h"

class QProgressDialog;
class QWidget;
class TDesktopFace;

namespace scr {

class TExportTask;

class TExportRunner : public QObject {
  Q_OBJECT

 public:
  // Starts the export; the runner belongs to the window and deletes itself.
  static TExportRunner* Start(const TExportRequest& request, TDesktopFace& face, QWidget* window);

  TExportTask* Task() const { return task_; }

 signals:
  void Ended(bool ok, bool cancelled);

 private:
  TExportRunner(const TExportRequest& request, TDesktopFace& face, QWidget* window);
  void Finish(bool ok, bool cancelled, const QString& message);

  TDesktopFace& face_;
  TExportTask* task_;
  QPointer<QProgressDialog> progress_;
};

}  // namespace scr
