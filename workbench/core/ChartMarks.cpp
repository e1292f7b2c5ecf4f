/*
 * Produces the text shown on a chart point's mark. MarkStyleFromTag maps menu tags 0–4 to the
 * styles, which follow the caption order. MarkText computes the percentage once and combines it
 * with the label, the value or the total as the style asks. MarkNumber prints numbers as the
 * shortest text that reads back the same value.
 */
#include "workbench/core/ChartMarks.h"

#include <QLocale>
#include <cmath>

namespace scr {

QStringList MarkStyleCaptions() {
  return {QStringLiteral("显示值(1234)"), QStringLiteral("显示百分比(12 % )"),
          QStringLiteral("显示标签(Cards)"), QStringLiteral("显示标签百分比(Cards of 12%)"),
          QStringLiteral("显示百分比总数(12 % of 1234)")};
}

TMarkStyle MarkStyleFromTag(int tag) {
  // Out-of-range tags fall back to Percent, the style a new chart starts with.
  return tag >= 0 && tag <= 4 ? static_cast<TMarkStyle>(tag) : TMarkStyle::Percent;
}

QString MarkNumber(double value) {
  if (value == 0) return QStringLiteral("0");  // also for -0
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString MarkText(TMarkStyle style, const QString& label, double value, double total) {
  // Rounds to two decimals: value 1, total 3 gives 3333.33, rounded to 3333, then 33.33, shown as
  // "33.33 %".
  double percent = total != 0 ? std::round(value / total * 10000.0) / 100.0 : 0.0;
  const QString p = MarkNumber(percent) + QStringLiteral(" %");
  switch (style) {
    case TMarkStyle::Value:
      return MarkNumber(value);
    case TMarkStyle::Label:
      return label;
    case TMarkStyle::LabelPercent:
      return label + QLatin1Char(' ') + p;
    case TMarkStyle::PercentOfTotal:
      return p + QStringLiteral(" of ") + MarkNumber(total);
    case TMarkStyle::Percent:
      break;
  }
  return p;
}

}  // namespace scr
