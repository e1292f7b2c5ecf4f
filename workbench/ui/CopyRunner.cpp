/*
 * Copies a grid snapshot to the clipboard either at once or through a self-deleting runner. Start
 * chooses by cell count. The runner moves the snapshot into a QtConcurrent task and shares a stop
 * flag and a rows-done counter with it through shared pointers. A 100 ms timer copies that counter
 * into the progress dialog. When the future finishes, Done puts the result on the clipboard unless
 * stopped, emits Ended and deletes the runner.
 */
#include "workbench/ui/CopyRunner.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProgressDialog>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The progress bar runs from 0 to 1000, so a value is done * 1000 / rows.
constexpr int kScale = 1000;
constexpr int kProgressIntervalMs = 100;

// Plain text is always set, and HTML is added only when it was built.
void ToClipboard(const TCopyText& copy) {
  auto* mime = new QMimeData;
  mime->setText(copy.text);
  if (!copy.html.isEmpty()) mime->setHtml(copy.html);
  QApplication::clipboard()->setMimeData(mime);
}

}  // namespace

TCopyRunner* TCopyRunner::Start(TGridSnapshot snapshot, QWidget* window) {
  // With no table or no columns, null is returned and the clipboard is untouched.
  if (!snapshot.table || snapshot.columns.empty()) return nullptr;
  // Example: 50 rows by 4 columns is 200 cells. At or under kCopyCellsInline the text is built and
  // copied right here on the calling thread, and no runner exists.
  if (snapshot.rows.size() * snapshot.columns.size() <= kCopyCellsInline) {
    TCopyText copy;
    BuildCopyText(snapshot, true, copy);
    ToClipboard(copy);
    return nullptr;
  }
  return new TCopyRunner(std::move(snapshot), window);
}

// rows_ is read before the snapshot is moved into the task.
TCopyRunner::TCopyRunner(TGridSnapshot snapshot, QWidget* window)
    : QObject(window),
      rows_(snapshot.rows.size()),
      stop_(std::make_shared<std::atomic<bool>>(false)),
      done_(std::make_shared<std::atomic<size_t>>(0)) {
  setObjectName("copyRunner");
  progress_ = new QProgressDialog(QStringLiteral("正在复制数据 …"), QStringLiteral("取消"), 0,
                                  kScale, window);
  progress_->setObjectName("copyProgress");
  progress_->setWindowTitle(QStringLiteral("复制数据"));
  progress_->setWindowModality(Qt::WindowModal);
  // The dialog appears only after 300 ms, so quick copies never show it.
  progress_->setMinimumDuration(300);
  // With autoClose and autoReset off, reaching the maximum leaves the dialog up; Done removes it.
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  connect(progress_, &QProgressDialog::canceled, this, &TCopyRunner::Cancel);
  progressTimer_.setInterval(kProgressIntervalMs);
  connect(&progressTimer_, &QTimer::timeout, this, [this] {
    // The rows_ > 0 test avoids dividing by zero. Example: 2500 of 10000 rows done gives 250.
    if (progress_ && rows_ > 0) {
      const size_t done = *done_;
      progress_->setValue(static_cast<int>(done * kScale / rows_));
      progress_->setLabelText(QStringLiteral("正在复制数据 … %1 / %2 行").arg(done).arg(rows_));
    }
  });
  connect(&watcher_, &QFutureWatcherBase::finished, this, &TCopyRunner::Done);
  // The task holds its own copies of the shared pointers. Its progress callback only stores a
  // count in the atomic and touches no widget. A false return from BuildCopyText makes the result
  // null.
  watcher_.setFuture(QtConcurrent::run([snapshot = std::move(snapshot), stop = stop_,
                                        done = done_]() -> std::shared_ptr<TCopyText> {
    auto copy = std::make_shared<TCopyText>();
    if (!BuildCopyText(snapshot, false, *copy, stop.get(), [done](size_t rows) { *done = rows; }))
      return nullptr;
    return copy;
  }));
  progressTimer_.start();
}

// When the runner goes before the task ends, for example with its window, the stop flag is raised
// and the destructor waits for the task.
TCopyRunner::~TCopyRunner() {
  if (watcher_.isRunning()) {
    *stop_ = true;
    watcher_.waitForFinished();
  }
}

void TCopyRunner::Cancel() {
  *stop_ = true;
}

// A result completed just as a cancel came in is still dropped, because the stop flag is checked
// again here. Ended is true only when the text reached the clipboard.
void TCopyRunner::Done() {
  progressTimer_.stop();
  if (progress_) progress_->deleteLater();
  const std::shared_ptr<TCopyText> copy = watcher_.result();
  if (copy && !stop_->load()) ToClipboard(*copy);
  emit Ended(copy != nullptr && !stop_->load());
  deleteLater();
}
