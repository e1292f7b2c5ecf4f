// The result grid's grouping: titles dropped on the group panel group the rows
// (nested), group lines carry counts and exact sums, the grid's sort orders rows
// within groups, a button dragged off the panel or a cancel ends the grouping.
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "platform/db/FieldType.h"
#include "workbench/core/GroupedGridModel.h"
#include "workbench/ui/GroupPanel.h"
#include "workbench/ui/HeaderDragSource.h"
#include "workbench/ui/ResultGrid.h"

class TstGroupPanel : public QObject {
  Q_OBJECT

  // city, kind, amount, tag
  static std::shared_ptr<scr::ResultTable> Orders() {
    const std::vector<std::vector<const char*>> rows = {
        {"上海", "B", "0.1", "r0"}, {"北京", "A", "0.2", "r1"},   {nullptr, "A", "5", "r2"},
        {"上海", "A", "0.2", "r3"}, {"北京", "A", nullptr, "r4"}, {"上海", "B", "0.3", "r5"},
    };
    auto table = std::make_shared<scr::ResultTable>();
    table->AddColumn({"city", scr::kFtString, 10});
    table->AddColumn({"kind", scr::kFtString, 1});
    table->AddColumn({"amount", scr::kFtFMTBcd, 10});
    table->AddColumn({"tag", scr::kFtString, 4});
    for (const auto& row : rows) {
      table->BeginRow();
      for (size_t c = 0; c < row.size(); ++c)
        if (row[c]) table->SetCell(c, row[c]);
      table->PostRow();
    }
    return table;
  }

  // The grouped view's lines, a cell per column joined by "|".
  static QStringList Lines(const TResultGrid& grid) {
    QStringList lines;
    const QAbstractItemModel* m = grid.GroupedView()->model();
    for (int r = 0; r < m->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
      lines << cells.join('|');
    }
    return lines;
  }

  // Drops a column title on the panel as a drag from the header would.
  static void DropTitle(TGroupPanel* panel, int column) {
    QMimeData mime;
    mime.setData(THeaderDragSource::kMimeType, QByteArray::number(column));
    const QPointF at(panel->width() / 2, panel->height() / 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &drop);
  }

  static bool WaitReady(TResultGrid& grid) {
    QSignalSpy ready(grid.Grouped(), &TGroupedGridModel::GroupingReady);
    return ready.wait(10000);
  }

 private slots:
  void groupsNestedSortsAndUngroups() {
    TResultGrid grid;
    grid.resize(700, 400);
    grid.show();
    grid.SetTable(Orders());
    QCOMPARE(grid.GroupPanel()->Hint()->text(), QString("可将栏目拖到此处，进行分组显示"));
    QVERIFY(grid.GroupPanel()->Hint()->isVisible());

    DropTitle(grid.GroupPanel(), 0);
    QVERIFY(WaitReady(grid));
    QVERIFY(grid.GroupedView()->isVisible());
    QVERIFY(!grid.View()->isVisible());
    QVERIFY(!grid.GroupPanel()->Hint()->isVisible());
    QCOMPARE(grid.GroupPanel()->Button(0)->text(), QString("city"));
    QCOMPARE(Lines(grid), QStringList({"city: (空) (1)||5|", "|A|5|r2", "city: 北京 (2)||0.2|",
                                       "北京|A|0.2|r1", "北京|A||r4", "city: 上海 (3)||0.6|",
                                       "上海|B|0.1|r0", "上海|A|0.2|r3", "上海|B|0.3|r5"}));

    // A second title nests; the grid's sort (tag descending) orders rows in groups.
    DropTitle(grid.GroupPanel(), 1);
    QVERIFY(WaitReady(grid));
    grid.SortByColumn(3, false);
    grid.SortByColumn(3, false);
    QVERIFY(WaitReady(grid));
    QCOMPARE(
        Lines(grid).mid(3),
        QStringList({"city: 北京 (2)||0.2|", "    kind: A (2)||0.2|", "北京|A||r4", "北京|A|0.2|r1",
                     "city: 上海 (3)||0.6|", "    kind: A (1)||0.2|", "上海|A|0.2|r3",
                     "    kind: B (2)||0.4|", "上海|B|0.3|r5", "上海|B|0.1|r0"}));

    // The outer grouping's button dragged off the panel ends that grouping only.
    QToolButton* city = grid.GroupPanel()->Button(0);
    QTest::mousePress(city, Qt::LeftButton);
    QTest::mouseRelease(city, Qt::LeftButton, {}, QPoint(city->width() / 2, 300));
    QCOMPARE(grid.Grouped()->GroupColumns(), std::vector<int>{1});
    QVERIFY(WaitReady(grid));
    QCOMPARE(Lines(grid).first(), QString("kind: A (4)||5.4|"));

    grid.GroupPanel()->RemoveAll();
    QVERIFY(grid.View()->isVisible());
    QVERIFY(!grid.GroupedView()->isVisible());
    QVERIFY(grid.GroupPanel()->Hint()->isVisible());
  }

  void newTableOrCancelEndsGrouping() {
    TResultGrid grid;
    grid.show();
    grid.SetTable(Orders());
    grid.GroupPanel()->AddColumn(0);
    QVERIFY(WaitReady(grid));
    grid.SetTable(Orders());
    QVERIFY(grid.Grouped()->GroupColumns().empty());
    QVERIFY(grid.View()->isVisible());

    // A grouping of many rows cancelled while it is made shows nothing later.
    auto big = std::make_shared<scr::ResultTable>();
    big->AddColumn({"n", scr::kFtInteger, 10});
    for (int r = 0; r < 400000; ++r) {
      big->BeginRow();
      big->SetCell(0, std::to_string(r % 1000));
      big->PostRow();
    }
    grid.SetTable(big);
    QSignalSpy ready(grid.Grouped(), &TGroupedGridModel::GroupingReady);
    grid.GroupPanel()->AddColumn(0);
    QVERIFY(grid.Grouped()->Busy());
    grid.Grouped()->Cancel();
    QVERIFY(grid.Grouped()->GroupColumns().empty());
    QTest::qWait(200);
    QVERIFY(!grid.Grouped()->Busy());
    QCOMPARE(ready.count(), 0);
    QVERIFY(grid.View()->isVisible());
  }
};

QTEST_MAIN(TstGroupPanel)
#include "tst_GroupPanel.moc"
