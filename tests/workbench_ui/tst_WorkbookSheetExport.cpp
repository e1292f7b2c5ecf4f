// A report workbook written off the window's thread: the save dialog's offer,
// opening the result, the status line when nothing opens it, cancel and refusal.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/db/FieldType.h"
#include "tests/workbench_ui/RecordingDesktopFace.h"
#include "workbench/core/WorkbookExport.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/reports/TableExportSource.h"

using namespace scr;

class WorkbookExportTest : public QObject {
  Q_OBJECT

  static std::shared_ptr<const TExportSource> Rows(int count) {
    // Builds a single integer column whose row i holds the text of i, so Rows(5000) yields cells
    // "0" through "4999".
    auto table = std::make_shared<ResultTable>();
    table->AddColumn({"n", kFtInteger, 0});
    for (int i = 0; i < count; ++i) {
      table->BeginRow();
      table->SetCell(0, std::to_string(i));
      table->PostRow();
    }
    // The empty column vector is passed as given; the source is built from the table alone.
    return std::make_shared<TTableExportSource>(table, std::vector<TExportColumn>{});
  }

  // The sheet keeps only the raw pointer from source.get(), so the shared source must stay alive
  // while the sheet list is in use; each test holds `source` in scope and also passes it to Start.
  static std::vector<TReportSheet> Sheets(const std::shared_ptr<const TExportSource>& source) {
    return {{"Sheet1", "报表", "2026-12-13 08:00:00", "", source.get(), {}}};
  }

  // Every slot in a run shares this one temporary directory, so each test writes under its own
  // file name (first, a, b, cancelled, huge) and none sees another's output.
  QTemporaryDir dir_;
  // Default-constructed definition handed unchanged to every Start call; these tests exercise only
  // the sheets and sources.
  TReportDefine report_;

 private slots:
  void offersTheTitleWithDateAndTheLastFolder() {
    test::TRecordingDesktopFace desktop;
    TWorkbookExport exporter(desktop);
    // The face hands out save picks in order: the first answer is a path without extension, the
    // empty second answer plays a cancelled dialog.
    desktop.savePicks = {dir_.filePath("first"), QString()};
    // The chosen path comes back with ".xlsx" appended, so "first" becomes "first.xlsx".
    QCOMPARE(exporter.AskTarget("销售日报"), dir_.filePath("first.xlsx"));
    QCOMPARE(desktop.lastSaveFilter, QString("xlsx (*.xlsx)"));
    QCOMPARE(exporter.AskTarget("销售日报"), QString());  // cancelled
    // The second offer: the title with date and time, in the folder chosen first.
    const QFileInfo offered(desktop.lastSaveStart);
    // lastSaveStart records what the second dialog was opened on; its folder must be the one
    // picked by the first call.
    QCOMPARE(offered.absolutePath(), QDir(dir_.path()).absolutePath());
    // Fourteen digits follow the title with no separator, for example the title, then 14 digits,
    // then ".xlsx".
    QVERIFY(offered.fileName().contains(QRegularExpression("^销售日报\\d{14}\\.xlsx$")));
  }

  // The two rows run the same export with a face that can or cannot open the written file.
  void writesThenOpensOrSaysWhereItIs_data() {
    QTest::addColumn<bool>("canOpen");
    QTest::newRow("opened") << true;
    QTest::newRow("no program") << false;
  }

  void writesThenOpensOrSaysWhereItIs() {
    QFETCH(bool, canOpen);
    test::TRecordingDesktopFace desktop;
    desktop.canOpen = canOpen;
    TWorkbookExport exporter(desktop);
    QSignalSpy finished(&exporter, &TWorkbookExport::Finished);
    QSignalSpy status(&exporter, &TWorkbookExport::Status);
    const QString target = dir_.filePath(canOpen ? "a.xlsx" : "b.xlsx");
    auto source = Rows(5000);
    QVERIFY(exporter.Start(report_, Sheets(source), {source}, target));
    // RowsTotal is already known when Start returns, before the worker has written anything.
    QCOMPARE(exporter.RowsTotal(), size_t(5000));
    // Waits up to 30 s for Finished; its first argument carries success.
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(exporter.RowsDone(), size_t(5000));
    QVERIFY(QFile::exists(target));
    // The open is attempted in both rows; the face records the attempt even when canOpen is false.
    QCOMPARE(desktop.opened, QStringList{target});
    // A Status line with the saved path is emitted only when nothing could open the file.
    QCOMPARE(status.size(), canOpen ? 0 : 1);
    if (!canOpen) QCOMPARE(status.at(0).at(0).toString(), "工作簿已保存: " + target);
  }

  void cancelLeavesNoFile() {
    test::TRecordingDesktopFace desktop;
    TWorkbookExport exporter(desktop);
    QSignalSpy finished(&exporter, &TWorkbookExport::Finished);
    const QString target = dir_.filePath("cancelled.xlsx");
    auto source = Rows(200000);
    QVERIFY(exporter.Start(report_, Sheets(source), {source}, target));
    // Cancel is called straight after Start, with 200000 rows still to write.
    exporter.Cancel();
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(!QFile::exists(target));
    QVERIFY(desktop.messages.isEmpty());
    QVERIFY(desktop.opened.isEmpty());
    // Also matches hidden files, so no partial or temporary file with the name in it may remain.
    QCOMPARE(QDir(dir_.path()).entryList({"*cancelled*"}, QDir::Files | QDir::Hidden),
             QStringList());
  }

  void refusesMoreRowsThanASheetHolds() {
    // A source whose RowCount is 1048576 with a constant cell, which Start must turn down.
    class Huge : public TExportSource {
     public:
      size_t ColumnCount() const override { return 1; }
      std::string Title(size_t) const override { return "n"; }
      TCellKind Kind(size_t) const override { return TCellKind::Number; }
      size_t RowCount() const override { return 1048576; }
      bool IsNull(size_t, size_t) const override { return false; }
      std::string_view Text(size_t, size_t) const override { return "1"; }
    };
    test::TRecordingDesktopFace desktop;
    TWorkbookExport exporter(desktop);
    auto source = std::make_shared<Huge>();
    const QString target = dir_.filePath("huge.xlsx");
    // The refusal happens inside Start: it returns false, shows one message through the face,
    // writes no file and leaves no worker running.
    QVERIFY(!exporter.Start(report_, Sheets(source), {source}, target));
    QCOMPARE(desktop.messages, QStringList{"结果超过工作表的最大行数，无法导出!"});
    QVERIFY(!QFile::exists(target));
    QVERIFY(!exporter.IsRunning());
  }
};

QTEST_MAIN(WorkbookExportTest)
#include "tst_WorkbookSheetExport.moc"
