// The result grid's selection: copied as ranges (a whole column is one range),
// nothing copied without a selection, the grouped view's rows without its group
// lines, a large area copied off the window's thread with progress and a cancel;
// the frozen columns' overlay over the first columns; a new result without the
// previous sort arrow.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include "platform/db/FieldType.h"
#include "workbench/core/GroupedGridModel.h"
#include "workbench/ui/CopyRunner.h"
#include "workbench/ui/GridMenu.h"
#include "workbench/ui/GroupPanel.h"
#include "workbench/ui/ResultGrid.h"

class TstGridCopy : public QObject {
  Q_OBJECT

  // n rows of (id, city, amount); cities cycle through three names.
  static std::shared_ptr<scr::ResultTable> Rows(int n, int columns = 3) {
    static const char* cities[] = {"上海", "北京", "广州"};
    auto table = std::make_shared<scr::ResultTable>();
    table->AddColumn({"id", scr::kFtInteger, 8});
    table->AddColumn({"city", scr::kFtString, 10});
    for (int c = 2; c < columns; ++c)
      table->AddColumn({"amount" + std::to_string(c), scr::kFtInteger, 8});
    for (int r = 0; r < n; ++r) {
      table->BeginRow();
      table->SetCell(0, std::to_string(r));
      table->SetCell(1, cities[r % 3]);
      for (int c = 2; c < columns; ++c)
        table->SetCell(static_cast<size_t>(c), std::to_string(r * c));
      table->PostRow();
    }
    return table;
  }

  static void Select(QTableView* view, int top, int left, int bottom, int right) {
    const QAbstractItemModel* m = view->model();
    view->selectionModel()->select(QItemSelection(m->index(top, left), m->index(bottom, right)),
                                   QItemSelectionModel::Select);
  }

 private slots:
  void init() { QApplication::clipboard()->setText("before"); }

  void copiesTheSelectedRanges() {
    TResultGrid grid;
    grid.resize(600, 300);
    grid.show();
    grid.SetTable(Rows(10));
    // Nothing selected: nothing copied; the export of the area takes every row.
    scr::TGridMenu::CopySelection(grid, &grid);
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
    QCOMPARE(scr::TGridMenu::Snapshot(grid, true).rows.size(), size_t{10});

    // Two blocks: rows 1-2 and 5 of the second column, row 2 of the third.
    Select(grid.View(), 1, 1, 2, 1);
    Select(grid.View(), 5, 1, 5, 1);
    Select(grid.View(), 2, 2, 2, 2);
    scr::TGridMenu::CopySelection(grid, &grid);
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("city\tamount2\n北京\t2\n广州\t4\n广州\t10\n"));
    QVERIFY(QApplication::clipboard()->mimeData()->hasHtml());

    // Columns in the order shown, hidden ones left out.
    grid.View()->horizontalHeader()->moveSection(2, 0);
    grid.View()->setColumnHidden(1, true);
    grid.View()->clearSelection();
    grid.View()->selectAll();
    const TGridSnapshot all = scr::TGridMenu::Snapshot(grid, true);
    QCOMPARE(all.titles, QStringList({"amount2", "id"}));
    QCOMPARE(all.rows.size(), size_t{10});
  }

  void copiesTheGroupedRowsWithoutGroupLines() {
    TResultGrid grid;
    grid.resize(600, 300);
    grid.show();
    grid.SetTable(Rows(6));
    grid.GroupPanel()->AddColumn(1);
    QTRY_VERIFY(!grid.GroupedView()->isHidden());
    QCOMPARE(grid.ShownView(), grid.GroupedView());
    // Lines: group 上海 (rows 0, 3), group 北京 (1, 4), group 广州 (2, 5), in the
    // order the values sort; take the first group's line and its two rows.
    const TGroupedGridModel* lines = grid.Grouped();
    int head = -1;
    for (int line = 0; line < lines->rowCount(); ++line)
      if (lines->GroupAt(line) && lines->GroupAt(line)->value == QStringLiteral("上海"))
        head = line;
    QVERIFY(head >= 0);
    Select(grid.GroupedView(), head, 0, head + 2, 0);
    scr::TGridMenu::CopySelection(grid, &grid);
    QCOMPARE(QApplication::clipboard()->text(), QString("id\n0\n3\n"));
  }

  void copiesALargeAreaOffTheWindowsThread() {
    QWidget window;
    auto* grid = new TResultGrid(&window);
    window.resize(600, 300);
    window.show();
    grid->SetTable(Rows(60000, 4));  // 240,000 cells
    grid->View()->selectAll();

    // Start returns at once: the text is made while the window's thread goes on.
    TCopyRunner* runner = TCopyRunner::Start(scr::TGridMenu::Snapshot(*grid, true), &window);
    QVERIFY(runner);
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
    QSignalSpy ended(runner, &TCopyRunner::Ended);
    QVERIFY(ended.wait(60000));
    QCOMPARE(ended.first().first().toBool(), true);
    const QString text = QApplication::clipboard()->text();
    QCOMPARE(text.count('\n'), 60001);
    QVERIFY(text.endsWith("59999\t广州\t119998\t179997\n"));
    QVERIFY(!QApplication::clipboard()->mimeData()->hasHtml());

    // Cancelled: the clipboard keeps what it had.
    QApplication::clipboard()->setText("before");
    runner = TCopyRunner::Start(scr::TGridMenu::Snapshot(*grid, true), &window);
    QSignalSpy cancelled(runner, &TCopyRunner::Ended);
    runner->Cancel();
    QVERIFY(cancelled.wait(60000));
    QCOMPARE(cancelled.first().first().toBool(), false);
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
  }

  void frozenColumnsLieOverTheFirstColumns_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("recordNumbers");
    QTest::newRow("first display") << 0 << 2000 << true;
    QTest::newRow("wider row numbers") << 5 << 200000 << true;
    QTest::newRow("narrower row numbers") << 200000 << 5 << true;
    QTest::newRow("no record numbers") << 5 << 200000 << false;
  }
  void frozenColumnsLieOverTheFirstColumns() {
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(bool, recordNumbers);
    TResultGrid grid;
    grid.resize(700, 300);
    TGridLook look;
    look.grid = true;
    look.frozenColumns = 2;
    look.showRecordNumbers = recordNumbers;
    const auto show = [&](int rows) {
      grid.SetTable(Rows(rows));
      grid.ApplyLook(look);
    };
    if (before > 0) show(before);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    show(after);
    const QTableView* view = grid.View();
    const QTableView* frozen = grid.Frozen();
    // The overlay's first column starts where the grid's does, on screen, once the
    // row indicator has taken its width; the record numbers stay in sight.
    const auto columnStart = [](const QTableView* v) {
      return v->viewport()->mapTo(v->window(), QPoint(v->columnViewportPosition(0), 0));
    };
    QTRY_COMPARE(columnStart(frozen), columnStart(view));
    QVERIFY(frozen->isVisible());
    QCOMPARE(frozen->viewport()->width(), view->columnWidth(0) + view->columnWidth(1));
    QCOMPARE(frozen->horizontalHeader()->mapTo(&grid, QPoint(0, 0)),
             view->horizontalHeader()->mapTo(&grid, QPoint(0, 0)));
  }

  void aNewResultHasNoSortArrow() {
    TResultGrid grid;
    grid.SetTable(Rows(5));
    grid.SortByColumn(1, false);
    QVERIFY(grid.View()->horizontalHeader()->isSortIndicatorShown());
    grid.SetTable(Rows(5));
    QVERIFY(!grid.View()->horizontalHeader()->isSortIndicatorShown());
    QVERIFY(!grid.GroupedView()->horizontalHeader()->isSortIndicatorShown());
  }
};

QTEST_MAIN(TstGridCopy)
#include "tst_GridCopy.moc"
