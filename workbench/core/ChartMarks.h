#pragma once
// The texts of a chart's point marks in the five styles a user can pick.
#include <QString>
#include <QStringList>

namespace scr {

enum class TMarkStyle {
  Value = 0,           // "1234"
  Percent = 1,         // "12 %"  (a new chart starts with this one)
  Label = 2,           // "北京"
  LabelPercent = 3,    // "北京 12 %"
  PercentOfTotal = 4,  // "12 % of 1234"
};

// The menu captions of the five styles, in tag order.
QStringList MarkStyleCaptions();

// A style from a menu tag; anything out of range is Percent.
TMarkStyle MarkStyleFromTag(int tag);

// The mark of a point labelled label with value, in a series whose values add up to
// total. The percentage has at most two decimals; a zero total gives 0 %.
QString MarkText(TMarkStyle style, const QString& label, double value, double total);

// A number as a mark shows it: the shortest text that reads back the same value.
QString MarkNumber(double value);

}  // namespace scr
