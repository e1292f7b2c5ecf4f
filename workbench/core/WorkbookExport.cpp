/*
 * Writes a report workbook on a Qt worker thread and reports the end on the window's thread. Start
 * checks the row limits and runs TReportWorkbook::Write through QtConcurrent. The watcher's
 * finished signal calls Done, which opens or announces the file or shows the error. A shared
 * TExportControl carries the cancel flag and the rows done between the threads, and each export
 * gets a new one.
 */
#include "workbench/core/WorkbookExport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>

namespace scr {

TWorkbookExport::TWorkbookExport(TDesktopFace& desktop, QObject* parent)
    : QObject(parent), desktop_(desktop), control_(std::make_shared<TExportControl>()) {
  connect(&watcher_, &QFutureWatcher<TExportResult>::finished, this, &TWorkbookExport::Done);
}

TWorkbookExport::~TWorkbookExport() {
  // Cancelling first and then waiting keeps the destructor from returning while Write still runs.
  control_->cancel = true;
  watcher_.waitForFinished();
}

QString TWorkbookExport::DefaultFileName(const QString& title) {
  // The name is the title followed by fourteen digits of local time, year first down to seconds,
  // then ".xlsx".
  return title + QDateTime::currentDateTime().toString("yyyyMMddhhmmss") + ".xlsx";
}

QString TWorkbookExport::AskTarget(const QString& title) {
  const QString start =
      QDir(lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_).filePath(DefaultFileName(title));
  QString target = desktop_.PickSaveFile(QString(), start, "xlsx (*.xlsx)");
  if (target.isEmpty()) return {};
  if (!target.endsWith(".xlsx", Qt::CaseInsensitive)) target += ".xlsx";
  lastFolder_ = QFileInfo(target).absolutePath();
  return target;
}

bool TWorkbookExport::Start(const TReportDefine& report, std::vector<TReportSheet> sheets,
                            std::vector<std::shared_ptr<const TExportSource>> sources,
                            const QString& target) {
  if (IsRunning()) return false;
  rowsTotal_ = 0;
  for (const TReportSheet& sheet : sheets) {
    // One oversized sheet refuses the whole export before any thread starts, and rowsTotal_ is
    // complete only when every sheet passes.
    if (sheet.data->RowCount() > TReportWorkbook::kMaxDataRows) {
      desktop_.ShowMessage(QString::fromUtf8(TReportWorkbook::kTooManyRows), TMessageKind::Warning);
      return false;
    }
    rowsTotal_ += sheet.data->RowCount();
  }
  target_ = target;
  // Each export gets a new control, so a cancel left over from an earlier run cannot stop this
  // one; the lambda holds its own shared copy.
  control_ = std::make_shared<TExportControl>();
  // sources is captured only to keep the sources alive until the task's lambda is destroyed.
  watcher_.setFuture(QtConcurrent::run(
      [book = TReportWorkbook(report), sheets = std::move(sheets), sources = std::move(sources),
       control = control_,
       file = target.toStdString()]() mutable { return book.Write(sheets, file, *control); }));
  return true;
}

void TWorkbookExport::Done() {
  const TExportResult result = watcher_.result();
  if (result.ok) {
    // Status is emitted only when the desktop cannot open the saved file.
    if (!desktop_.OpenWithDesktop(target_)) emit Status("工作簿已保存: " + target_);
  } else if (!result.cancelled) {
    desktop_.ShowMessage(QString::fromStdString(result.error), TMessageKind::Error);
  }
  emit Finished(result.ok);
}

}  // namespace scr
