/*
 * Runs one writer on a worker thread through QtConcurrent, reporting progress every 200 ms from
 * the shared control's row count and turning the writer's result into Finished on the task's own
 * thread. Cancel sets a flag in that same control, which the writer reads.
 */
#include "workbench/core/ExportTask.h"

#include <QtConcurrent/QtConcurrentRun>

namespace scr {

namespace {
constexpr int kProgressIntervalMs = 200;
}

TExportTask::TExportTask(std::unique_ptr<TExportWriter> writer,
                         std::shared_ptr<const TExportSource> source, QString file, QObject* parent)
    : QObject(parent),
      writer_(std::move(writer)),
      source_(std::move(source)),
      file_(std::move(file)),
      control_(std::make_shared<TExportControl>()) {
  progressTimer_.setInterval(kProgressIntervalMs);
  connect(&progressTimer_, &QTimer::timeout, this,
          [this] { emit Progress(RowsDone(), RowCount()); });
  connect(&watcher_, &QFutureWatcherBase::finished, this, &TExportTask::Done);
}

TExportTask::~TExportTask() {
  // Waiting keeps the worker from finishing after the watcher it reports to is gone.
  if (watcher_.isRunning()) {
    Cancel();
    watcher_.waitForFinished();
  }
}

void TExportTask::Start() {
  // The worker holds its own references, so nothing it reads goes away under it.
  auto writer = writer_;
  auto source = source_;
  auto control = control_;
  const std::filesystem::path target = file_.toStdString();
  watcher_.setFuture(QtConcurrent::run(
      [writer, source, control, target] { return writer->Write(*source, target, *control); }));
  progressTimer_.start();
}

void TExportTask::Done() {
  progressTimer_.stop();
  const TExportResult result = watcher_.result();
  // One last report after the timer stops, so the final count is shown even for exports shorter
  // than one interval.
  emit Progress(RowsDone(), RowCount());
  emit Finished(result.ok, result.cancelled,
                result.ok || result.cancelled ? QString() : FailureText(file_, result));
}

QString TExportTask::FailureText(const QString& file, const TExportResult& result) {
  QString text = "导出文件失败: " + file;
  // The writer's reason goes on a second line only when it gave one.
  if (!result.error.empty()) text += "\n" + QString::fromStdString(result.error);
  return text;
}

}  // namespace scr
