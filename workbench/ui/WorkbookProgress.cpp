/*
 * A progress window for a running workbook export. Watch creates it as a child of the window. A
 * 100 ms timer turns the exporter's rows done and rows total into a 0 to 1000 bar value, 取消
 * cancels the exporter, and the exporter's Finished signal deletes both the progress dialog and
 * this object.
 */
#include "workbench/ui/WorkbookProgress.h"

#include <QProgressDialog>

#include "workbench/core/WorkbookExport.h"

namespace scr {

namespace {
// Thousandths of the rows, so a million rows fit the bar's int.
constexpr int kScale = 1000;
}  // namespace

TWorkbookProgress* TWorkbookProgress::Watch(TWorkbookExport& exporter, QWidget* window) {
  return new TWorkbookProgress(exporter, window);
}

TWorkbookProgress::TWorkbookProgress(TWorkbookExport& exporter, QWidget* window)
    : QObject(window), exporter_(exporter) {
  progress_ = new QProgressDialog(QStringLiteral("正在写入工作簿..."), QStringLiteral("取消"), 0,
                                  kScale, window);
  progress_->setWindowTitle(QStringLiteral("导出"));
  progress_->setWindowModality(Qt::WindowModal);
  // The dialog appears only if the export lasts longer than 300 ms, and it neither closes nor
  // resets when the bar reaches its maximum; it stays until Finished.
  progress_->setMinimumDuration(300);
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  connect(progress_, &QProgressDialog::canceled, this, [this] { exporter_.Cancel(); });
  connect(&exporter, &TWorkbookExport::Finished, this, [this] {
    // progress_ is a QPointer, so it is checked in case the dialog was already destroyed along
    // with its window.
    if (progress_) progress_->deleteLater();
    deleteLater();
  });
  connect(&timer_, &QTimer::timeout, this, &TWorkbookProgress::Tick);
  timer_.start(100);
}

void TWorkbookProgress::Tick() {
  const size_t total = exporter_.RowsTotal();
  // No update is made while the total is zero, which also avoids dividing by zero. For example,
  // 1500 of 6000 rows gives 1500 × 1000 / 6000 = 250.
  if (progress_ && total > 0)
    progress_->setValue(static_cast<int>(exporter_.RowsDone() * kScale / total));
}

}  // namespace scr
