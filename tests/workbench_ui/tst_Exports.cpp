// Export commands: the save dialog's choices, the extension rule, and the export
// running off the window's thread with cancel and failure reports.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "tests/workbench_ui/RecordingDesktopFace.h"
#include "workbench/core/ExportTask.h"
#include "workbench/reports/TableExportSource.h"
#include "workbench/ui/ExportRunner.h"

namespace fs = std::filesystem;
using namespace scr;

// Rows made up on demand, so a large export needs no memory.
class TCountingSource : public TExportSource {
 public:
  // Every row reports the same two values; only the row count varies.
  explicit TCountingSource(size_t rows) : rows_(rows) {}
  size_t ColumnCount() const override { return 2; }
  std::string Title(size_t c) const override { return c == 0 ? "n" : "名称"; }
  TCellKind Kind(size_t c) const override { return c == 0 ? TCellKind::Number : TCellKind::Text; }
  size_t RowCount() const override { return rows_; }
  bool IsNull(size_t, size_t) const override { return false; }
  // The returned views point at string literals, so they stay valid for the whole run.
  std::string_view Text(size_t, size_t c) const override { return c == 0 ? "42" : "订单"; }

 private:
  size_t rows_;
};

// init resets the recorder by assigning into the same member object rather than rebuilding
// commands.
class TstExports : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  QString Path(const QString& name) const { return dir.path() + "/" + name; }
  test::TRecordingDesktopFace face;
  TExportCommands commands{face};
  TExportCommands::SourceFn small = [] { return std::make_shared<TCountingSource>(3); };

 private slots:
  void init() { face = test::TRecordingDesktopFace(); }

  // Entry is the picked filter index: 0 gives text, 1 CSV and 4 a workbook. A missing suffix is
  // appended, an upper-case matching suffix is kept, and "a.txt.bak" does not end in .txt, so
  // ".txt" is added.
  void selectionTakesFormatAndExtensionFromTheDialog_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("format");
    QTest::newRow("csv") << 1 << "report"
                         << "report.csv" << int(TExportFormat::Csv);
    QTest::newRow("csv upper") << 1 << "report.CSV"
                               << "report.CSV" << int(TExportFormat::Csv);
    QTest::newRow("txt after bak") << 0 << "a.txt.bak"
                                   << "a.txt.bak.txt" << int(TExportFormat::Text);
    QTest::newRow("workbook") << 4 << "book"
                              << "book.xlsx" << int(TExportFormat::Xlsx);
  }
  void selectionTakesFormatAndExtensionFromTheDialog() {
    QFETCH(int, entry);
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(int, format);
    face.savePicks = {Path(name)};
    face.saveFilterIndexes = {entry};
    const auto request = commands.SaveSelection(true, small);
    QVERIFY(request);
    QCOMPARE(request->file, Path(written));
    QCOMPARE(int(request->format), format);
    // The save dialog offers five filters joined by ";;".
    QCOMPARE(face.lastSaveFilter.split(";;").size(), 5);
  }

  void nothingHappensUnlessReadyConfirmedAndShowingAResult() {
    // Without ready, no dialog opens. With ready but no queued pick, the dialog counts as
    // cancelled. A source factory returning null means no result was shown, so no request is made.
    QVERIFY(!commands.SaveSelection(false, small));
    QVERIFY(!commands.ExcelCommon(false, small));
    QVERIFY(face.lastSaveFilter.isEmpty());       // no dialog opened
    QVERIFY(!commands.ExcelCommon(true, small));  // dialog cancelled
    face.savePicks = {Path("data")};
    QVERIFY(!commands.ExcelCommon(true, [] { return nullptr; }));  // never showed a result
    face.savePicks = {Path("data")};
    const auto request = commands.ExcelCommon(true, small);
    QVERIFY(request);
    QCOMPARE(request->file, Path("data.xlsx"));  // the default suffix
    QCOMPARE(int(request->format), int(TExportFormat::Xlsx));
  }

  void exportRunsOffTheWindowThread() {
    face.savePicks = {Path("rows")};
    face.saveFilterIndexes = {1};
    const auto request = commands.SaveSelection(true, small);
    QWidget window;
    // Start returns a runner parented to the window. Ended carries true on success, the CSV filter
    // added the suffix, and no message was shown.
    TExportRunner* runner = TExportRunner::Start(*request, face, &window);
    QSignalSpy ended(runner, &TExportRunner::Ended);
    QVERIFY(ended.wait(10000));
    QCOMPARE(ended[0][0].toBool(), true);
    QVERIFY(fs::exists(Path("rows.csv").toStdString()));
    QVERIFY(face.messages.isEmpty());
  }

  void cancelLeavesNoFile() {
    // Five million generated rows keep the task running long enough for Cancel to land mid-export.
    TExportTask task(MakeExportWriter(TExportFormat::Xlsx),
                     std::make_shared<TCountingSource>(5'000'000), Path("big.xlsx"));
    QSignalSpy finished(&task, &TExportTask::Finished);
    task.Start();
    QVERIFY(task.Running());
    task.Cancel();
    QVERIFY(finished.wait(30000));
    // Finished's second argument is true for a cancelled run. The directory listing includes
    // hidden files, so no partial or temporary file may remain.
    QCOMPARE(finished[0][1].toBool(), true);
    QVERIFY(task.RowsDone() < task.RowCount());
    QCOMPARE(QDir(dir.path()).entryList({"*big*"}, QDir::Files | QDir::Hidden).size(), 0);
  }

  void failureNamesTheFile() {
    QWidget window;
    // The missing directory makes the write fail; the message must name the full target path.
    TExportRequest request{TExportFormat::Csv, Path("missing/x.csv"),
                           std::make_shared<TCountingSource>(1)};
    TExportRunner* runner = TExportRunner::Start(request, face, &window);
    QSignalSpy ended(runner, &TExportRunner::Ended);
    QVERIFY(ended.wait(10000));
    QCOMPARE(face.messages.size(), 1);
    QVERIFY(face.messages[0].startsWith("导出文件失败: " + Path("missing/x.csv")));
  }
};

QTEST_MAIN(TstExports)
#include "tst_Exports.moc"
