// The report chart drawn offscreen: series kinds, legend, marks and the picture.
#include <QBarSeries>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QtTest>

#include "tests/workbench_ui/Screenshot.h"
#include "workbench/ui/ReportChartView.h"

using namespace scr;

// The chart data always holds the same three cities; only the kind and the legend change per row.
class ReportChartTest : public QObject {
  Q_OBJECT

  static TChartData Cities(TChartKind kind, bool legend) {
    TChartData data;
    data.kind = kind;
    data.legend = legend;
    // Only the None kind draws nothing.
    data.drawn = kind != TChartKind::None;
    // The values add up to 100, so each percent mark equals its value: for example, 60 of 100
    // gives "60 %".
    data.points = {{QString::fromUtf8("北京"), 10},
                   {QString::fromUtf8("上海"), 30},
                   {QString::fromUtf8("广州"), 60}};
    return data;
  }

  // Pixels in the middle of the picture that are not white.
  static int DrawnPixels(const QImage& image) {
    int drawn = 0;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
      for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
        if (image.pixelColor(x, y) != QColor(Qt::white)) ++drawn;
    return drawn;
  }

 private slots:
  void drawsEachKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("legend");
    // The kind is passed as an int and cast to TChartKind; the switch below expects 1 for line, 2
    // for pie and 3 for bar.
    QTest::newRow("line") << 1 << true;
    QTest::newRow("pie") << 2 << false;
    QTest::newRow("bar") << 3 << true;
  }

  void drawsEachKind() {
    QFETCH(int, kind);
    QFETCH(bool, legend);
    TReportChartView view;
    view.resize(640, 360);
    view.show();
    QVERIFY(view.Draw(Cities(TChartKind(kind), legend)));
    QCOMPARE(view.chart()->series().size(), 1);
    QAbstractSeries* series = view.chart()->series().first();
    switch (kind) {
      case 1:
        QCOMPARE(qobject_cast<QLineSeries*>(series)->count(), 3);
        break;
      case 2:
        QCOMPARE(qobject_cast<QPieSeries*>(series)->count(), 3);
        QCOMPARE(qobject_cast<QPieSeries*>(series)->slices().at(2)->label(), QString("60 %"));
        break;
      default:
        QVERIFY(qobject_cast<QBarSeries*>(series) != nullptr);
    }
    QCOMPARE(view.chart()->legend()->isVisible(), legend);
    QCOMPARE(view.MarkTexts(), QStringList({"10 %", "30 %", "60 %"}));
    view.SetMarkStyle(TMarkStyle::LabelPercent);
    QCOMPARE(view.MarkTexts().at(1), QString::fromUtf8("上海 30 %"));

    const QImage picture = view.RenderImage();
    // The picture is 800 by 400 whatever the size of the view, here 640 by 360.
    QCOMPARE(picture.size(), QSize(800, 400));
    QVERIFY2(DrawnPixels(picture) > 1000, "the plot area of the picture is empty");

    // For the documentation: each kind in another mark style.
    const TMarkStyle shown[] = {TMarkStyle::Value, TMarkStyle::LabelPercent,
                                TMarkStyle::PercentOfTotal};
    // kind runs from 1 to 3, so each kind gets one of the three mark styles.
    view.SetMarkStyle(shown[kind - 1]);
    test::Screenshot(&view, QStringLiteral("analysis-chart-") + QTest::currentDataTag());
  }

  void redrawRemovesTheOldChart() {
    TReportChartView view;
    QVERIFY(view.Draw(Cities(TChartKind::Bar, true)));
    view.chart()->setTitle("old");
    // Drawing the None kind returns false and must clear the series, axes and the title set just
    // before.
    QVERIFY(!view.Draw(Cities(TChartKind::None, false)));
    QVERIFY(view.chart()->series().isEmpty());
    QVERIFY(view.chart()->axes().isEmpty());
    QVERIFY(view.chart()->title().isEmpty());
    QVERIFY(!view.IsDrawn());
  }
};

QTEST_MAIN(ReportChartTest)
#include "tst_ReportChart.moc"
