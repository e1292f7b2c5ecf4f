/*
 * Creates a TExportTask with the writer for the requested format, and a window-modal progress
 * dialog wired to its Cancel and Progress. On Finished, the dialog is removed, any message is
 * shown, Ended is emitted and the runner deletes itself.
 */
#include "workbench/ui/ExportRunner.h"

#include <QProgressDialog>
#include <QWidget>

#include "workbench/core/DesktopFace.h"
#include "workbench/core/ExportTask.h"

namespace scr {

namespace {
// Progress counts in thousandths of the rows, so a million rows fit the bar's int.
constexpr int kScale = 1000;
}  // namespace

TExportRunner* TExportRunner::Start(const TExportRequest& request, TDesktopFace& face,
                                    QWidget* window) {
  return new TExportRunner(request, face, window);
}

TExportRunner::TExportRunner(const TExportRequest& request, TDesktopFace& face, QWidget* window)
    : QObject(window), face_(face) {
  // The task is parented to the runner, so it is deleted with it.
  task_ = new TExportTask(MakeExportWriter(request.format), request.source, request.file, this);
  progress_ = new QProgressDialog("正在导出 " + request.file, "取消", 0, kScale, window);
  progress_->setWindowTitle("导出");
  progress_->setWindowModality(Qt::WindowModal);
  progress_->setMinimumDuration(300);
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  connect(progress_, &QProgressDialog::canceled, task_, &TExportTask::Cancel);
  connect(task_, &TExportTask::Progress, this, [this](qulonglong done, qulonglong total) {
    // A zero total leaves the bar alone. Example: 300 of 1200 rows gives 250.
    if (progress_ && total > 0) progress_->setValue(static_cast<int>(done * kScale / total));
  });
  connect(task_, &TExportTask::Finished, this, &TExportRunner::Finish);
  task_->Start();
}

void TExportRunner::Finish(bool ok, bool cancelled, const QString& message) {
  if (progress_) progress_->deleteLater();
  // Any non-empty message is shown as an error, whatever ok and cancelled say.
  if (!message.isEmpty()) face_.ShowMessage(message, TMessageKind::Error);
  emit Ended(ok, cancelled);
  deleteLater();
}

}  // namespace scr
