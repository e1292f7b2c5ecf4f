#pragma once
// One export running on a worker thread: the window starts it, watches its
// progress (rows written of all) and may cancel it; the outcome arrives on the
// window's thread. Destroying a running task cancels it and waits for the
// worker, which looks at the cancel request every few rows.
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

#include "workbench/reports/ExportControl.h"
#include "workbench/reports/ExportSource.h"
#include "workbench/reports/ExportWriter.h"

namespace scr {

class TExportTask : public QObject {
  Q_OBJECT

 public:
  TExportTask(std::unique_ptr<TExportWriter> writer, std::shared_ptr<const TExportSource> source,
              QString file, QObject* parent = nullptr);
  ~TExportTask() override;

  void Start();
  void Cancel() { control_->cancel = true; }
  bool Running() const { return watcher_.isRunning(); }
  const QString& File() const { return file_; }
  size_t RowsDone() const { return control_->rowsDone; }
  size_t RowCount() const { return source_->RowCount(); }

  // The message for a failed export: "导出文件失败: " + the file + the reason.
  static QString FailureText(const QString& file, const TExportResult& result);

 signals:
  void Progress(qulonglong done, qulonglong total);
  // message: empty on success and after a cancel, else the failure text.
  void Finished(bool ok, bool cancelled, const QString& message);

 private:
  void Done();

  std::shared_ptr<TExportWriter> writer_;
  std::shared_ptr<const TExportSource> source_;
  QString file_;
  std::shared_ptr<TExportControl> control_;
  QFutureWatcher<TExportResult> watcher_;
  QTimer progressTimer_;
};

}  // namespace scr
