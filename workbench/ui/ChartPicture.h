#pragma once
// The picture of a report chart for a workbook: drawn offscreen at 400 x 200 and
// twice the pixel density, stored as PNG at 96 dots per inch so the workbook
// shows it at its logical size.
#include <string>

#include "workbench/core/ChartData.h"
#include "workbench/core/ChartMarks.h"

namespace scr {

// "" when the data draws no chart. Uses widgets: the window's thread only.
std::string ChartPicturePng(const TChartData& data, TMarkStyle style);

}  // namespace scr
