/*
 * Draws chart data offscreen through a chart view and returns the image's PNG bytes in a
 * std::string. It returns an empty string when the data has no drawn chart or Draw fails.
 */
#include "workbench/ui/ChartPicture.h"

#include <QBuffer>

#include "workbench/ui/ReportChartView.h"

namespace scr {

std::string ChartPicturePng(const TChartData& data, TMarkStyle style) {
  if (!data.drawn) return {};
  TReportChartView view;
  view.SetMarkStyle(style);
  if (!view.Draw(data)) return {};
  QImage image = view.RenderImage();
  // 96 dots per inch divided by 0.0254 metres per inch is about 3779.5, rounded to 3780 dots per
  // metre.
  constexpr int kDotsPerMeterAt96Dpi = 3780;
  image.setDotsPerMeterX(kDotsPerMeterAt96Dpi);
  image.setDotsPerMeterY(kDotsPerMeterAt96Dpi);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

}  // namespace scr
