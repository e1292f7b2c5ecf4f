#pragma once
// A report workbook written off the window's thread: the save dialog (xlsx, the
// title with the date and time as the name offered, the folder used last), the
// rows written so far for a progress bar, a cancel that leaves no file, and the
// finished workbook opened with the desktop's program.
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "workbench/core/DesktopFace.h"
#include "workbench/reports/ExportControl.h"
#include "workbench/reports/ExportSource.h"
#include "workbench/reports/ReportWorkbook.h"

namespace scr {

class TReportDefine;

class TWorkbookExport : public QObject {
  Q_OBJECT

 public:
  explicit TWorkbookExport(TDesktopFace& desktop, QObject* parent = nullptr);
  ~TWorkbookExport() override;

  // The file to write, asked through the save dialog; "" when cancelled.
  QString AskTarget(const QString& title);
  // Writes the sheets into target on a worker thread. The sources stay alive
  // through sources until the export ends. False (with the message shown) when a
  // result has more rows than a sheet holds, or an export still runs.
  bool Start(const TReportDefine& report, std::vector<TReportSheet> sheets,
             std::vector<std::shared_ptr<const TExportSource>> sources, const QString& target);
  void Cancel() { control_->cancel = true; }
  bool IsRunning() const { return watcher_.isRunning(); }
  size_t RowsDone() const { return control_->rowsDone.load(); }
  size_t RowsTotal() const { return rowsTotal_; }

  static QString DefaultFileName(const QString& title);

 signals:
  // The export ended: ok, or cancelled, or failed with the reason shown.
  void Finished(bool ok);
  // A line for the status pane ("工作簿已保存: " + path when nothing opens it).
  void Status(const QString& text);

 private:
  void Done();

  TDesktopFace& desktop_;
  QString lastFolder_;
  QString target_;
  size_t rowsTotal_ = 0;
  std::shared_ptr<TExportControl> control_;
  QFutureWatcher<TExportResult> watcher_;
};

}  // namespace scr
