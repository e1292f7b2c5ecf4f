/*
 * Draws one TChartData as a pie, bar or line chart and lays text marks over its points. Draw and
 * DrawReport both end in Show, which clears the old chart, keeps a copy of the data and its value
 * total, builds one series with its axes, and calls ShowMarks. A pie carries its marks as slice
 * labels; the other kinds use text items that PlaceMarks moves whenever the plot area changes.
 * DrawReport prepares data on a worker thread, and the drawings_ counter lets only the newest
 * request be shown.
 */
#include "workbench/ui/ReportChartView.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>
#include <QtConcurrent>
#include <algorithm>

#include "workbench/reports/ReportDefine.h"

namespace scr {

namespace {

// Axis categories must differ; a repeated label gets zero-width spaces, so two rows
// named alike stay two points instead of being merged.
QStringList DistinctLabels(const QVector<TChartPoint>& points) {
  QStringList labels;
  for (const auto& point : points) {
    // Each repeat gets one more zero-width space: three points labelled A become A, A plus one
    // space, and A plus two spaces.
    QString label = point.label;
    while (labels.contains(label)) label += QChar(0x200B);
    labels << label;
  }
  return labels;
}

QValueAxis* ValueAxisFor(const QVector<TChartPoint>& points) {
  auto* axis = new QValueAxis;
  // Both ends start at 0, so the axis always includes zero; values 5 and 8 give 0 to 8 before
  // padding.
  double low = 0, high = 0;
  for (const auto& point : points) {
    low = std::min(low, point.value);
    high = std::max(high, point.value);
  }
  // Since both ends include zero, they are equal only with no points or all values 0; the range
  // then becomes 0 to 1.
  if (low == high) high = low + 1;
  // With 0 to 8 this sets 0 to 8.8, which applyNiceNumbers may widen to rounder ticks.
  axis->setRange(low, high + (high - low) * 0.1);  // room for the marks above the points
  axis->applyNiceNumbers();
  return axis;
}

}  // namespace

TReportChartView::TReportChartView(QWidget* parent) : QChartView(parent) {
  setRenderHint(QPainter::Antialiasing);
  chart()->setBackgroundBrush(Qt::white);
  chart()->legend()->setVisible(false);
  // The marks are plain graphics items placed in chart coordinates, so they must move whenever the
  // plot area is resized or laid out again.
  connect(chart(), &QChart::plotAreaChanged, this, [this] { PlaceMarks(); });
}

void TReportChartView::ClearChart() {
  qDeleteAll(marks_);
  marks_.clear();
  chart()->removeAllSeries();
  // removeAxis only detaches an axis from the chart, so each one is deleted here.
  for (QAbstractAxis* axis : chart()->axes()) {
    chart()->removeAxis(axis);
    delete axis;
  }
  chart()->setTitle(QString());
}

bool TReportChartView::Draw(const TChartData& data) {
  ++drawings_;  // a preparation still on its way no longer applies
  return Show(data);
}

bool TReportChartView::Show(const TChartData& data) {
  ClearChart();
  // data_ is the copy that MarkTexts and PlaceMarks read later; total_ sums every point value and
  // is passed to MarkText for each mark.
  data_ = data;
  total_ = 0;
  for (const auto& point : data.points) total_ += point.value;
  chart()->legend()->setVisible(data.legend);
  chart()->setBackgroundBrush(Qt::white);
  // None leaves an empty chart and marks the copy undrawn, so IsDrawn is false; other kinds return
  // the data's own drawn flag.
  if (data.kind == TChartKind::None) {
    data_.drawn = false;
    return false;
  }
  const QStringList labels = DistinctLabels(data.points);
  switch (data.kind) {
    case TChartKind::Pie: {
      auto* series = new QPieSeries;
      series->setPieSize(0.6);  // leaves room for the marks around the pie
      for (const auto& point : data.points) series->append(point.label, point.value);
      chart()->addSeries(series);
      break;
    }
    case TChartKind::Bar: {
      auto* set = new QBarSet(data.name);
      for (const auto& point : data.points) *set << point.value;
      auto* series = new QBarSeries;
      series->append(set);
      chart()->addSeries(series);
      auto* categories = new QBarCategoryAxis;
      categories->append(labels);
      chart()->addAxis(categories, Qt::AlignBottom);
      series->attachAxis(categories);
      QValueAxis* values = ValueAxisFor(data.points);
      chart()->addAxis(values, Qt::AlignLeft);
      series->attachAxis(values);
      break;
    }
    default: {
      // Points sit at x = row number; the axis names them with their labels.
      auto* series = new QLineSeries;
      series->setName(data.name);
      series->setPointsVisible(true);
      auto* categories = new QCategoryAxis;
      // Starting at 0.5 with labels on values puts each label under its point, with half a unit of
      // margin at each end; three points give 0.5 to 3.5.
      categories->setStartValue(0.5);
      categories->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
      for (qsizetype n = 0; n < data.points.size(); ++n) {
        series->append(double(n + 1), data.points[n].value);
        categories->append(labels[n], double(n + 1));
      }
      // An empty series still gets one blank category, so the axis has a label and the range 0.5
      // to 1.5.
      if (data.points.isEmpty()) categories->append(QStringLiteral(" "), 1);
      categories->setRange(0.5, double(std::max<qsizetype>(data.points.size(), 1)) + 0.5);
      chart()->addSeries(series);
      chart()->addAxis(categories, Qt::AlignBottom);
      series->attachAxis(categories);
      QValueAxis* values = ValueAxisFor(data.points);
      chart()->addAxis(values, Qt::AlignLeft);
      series->attachAxis(values);
      break;
    }
  }
  if (data.Truncated())
    chart()->setTitle(
        QStringLiteral("共 %1 行，图中只画出前 %2 行").arg(data.rowCount).arg(data.points.size()));
  ShowMarks();
  return data_.drawn;
}

void TReportChartView::DrawReport(const TReportDefine& report,
                                  std::shared_ptr<const ResultTable> table) {
  // This request's number; the finished handler drops the result when a later Draw or DrawReport
  // has raised drawings_.
  const int drawing = ++drawings_;
  // The lambda captures the report's settings and the shared table by value, so the worker never
  // reads the report after this call; a null table yields empty data.
  auto future = QtConcurrent::run([type = report.charttype, legend = report.displegend,
                                   x = report.ChartXField(), y = report.ChartYField(),
                                   table = std::move(table)] {
    return table ? PrepareChartData(type, legend, x, y, *table) : TChartData();
  });
  auto* watcher = new QFutureWatcher<TChartData>(this);
  connect(watcher, &QFutureWatcher<TChartData>::finished, this, [this, watcher, drawing] {
    watcher->deleteLater();
    if (drawing != drawings_) return;
    emit Drawn(Show(watcher->result()));
  });
  watcher->setFuture(future);
}

void TReportChartView::SetMarkStyle(TMarkStyle style) {
  style_ = style;
  ShowMarks();
}

QStringList TReportChartView::MarkTexts() const {
  QStringList texts;
  for (const auto& point : data_.points)
    texts << MarkText(style_, point.label, point.value, total_);
  return texts;
}

void TReportChartView::ShowMarks() {
  qDeleteAll(marks_);
  marks_.clear();
  const QList<QAbstractSeries*> series = chart()->series();
  if (series.isEmpty()) return;
  const QStringList texts = MarkTexts();
  if (auto* pie = qobject_cast<QPieSeries*>(series.first())) {
    const QList<QPieSlice*> slices = pie->slices();
    for (qsizetype i = 0; i < slices.size() && i < texts.size(); ++i) {
      slices[i]->setLabel(texts[i]);
      slices[i]->setLabelVisible(true);
    }
    return;
  }
  for (const QString& text : texts) {
    auto* mark = new QGraphicsSimpleTextItem(text, chart());
    mark->setZValue(10);
    marks_ << mark;
  }
  PlaceMarks();
}

void TReportChartView::PlaceMarks() {
  const QList<QAbstractSeries*> series = chart()->series();
  if (series.isEmpty() || marks_.isEmpty()) return;
  const bool bars = qobject_cast<QBarSeries*>(series.first()) != nullptr;
  // Bar categories start at 0 and line points at 1, matching how Show appended them. Each mark is
  // centred on its point and raised 4 pixels above it.
  for (qsizetype n = 0; n < marks_.size() && n < data_.points.size(); ++n) {
    // Bars stand at their index, line points at their row number.
    QPointF at = chart()->mapToPosition(
        QPointF(bars ? double(n) : double(n + 1), data_.points[n].value), series.first());
    QRectF box = marks_[n]->boundingRect();
    marks_[n]->setPos(at.x() - box.width() / 2, at.y() - box.height() - 4);
  }
}

QImage TReportChartView::RenderImage(QSize size, qreal ratio) const {
  // A chart of its own in a scene of its own, so the view on screen keeps its size.
  TReportChartView copy;
  copy.SetMarkStyle(style_);
  copy.Draw(data_);
  const QRectF area(QPointF(0, 0), QSizeF(size));
  copy.chart()->setGeometry(area);
  QApplication::processEvents();  // lets the chart lay out its plot area
  copy.PlaceMarks();
  // The image is size times ratio in device pixels, so 400x200 at 2.0 gives 800x400, while drawing
  // uses logical coordinates.
  QImage image(size * ratio, QImage::Format_ARGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  copy.scene()->render(&painter, area, copy.chart()->geometry());
  return image;
}

}  // namespace scr
