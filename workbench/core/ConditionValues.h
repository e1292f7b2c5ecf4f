#pragma once
// The values a condition holds in the condition dialog: the value it starts with,
// what clearing leaves, how a typed date or number is read, and the check that
// required conditions are filled in before a run.
#include <QDate>
#include <QString>

namespace scr {

class TReportDefine;
class TReportDetail;

class TConditionValues {
 public:
  // A condition kind that holds a value (every kind but the line and unknown ones).
  static bool HoldsValue(int kind);
  // The value before anything is typed (drop-down kinds: the default value, which
  // stands once the list shows it).
  static QString Initial(const TReportDetail& condition, QDate today);
  // The value after 清空(&R) for a condition marked autocleardata.
  static QString Cleared(const TReportDetail& condition, QDate today);
  // Reads yyyy-mm-dd, yyyy/m/d and the locale's short date; invalid when none fits.
  static QDate ParseDate(const QString& text);
  static QString DateText(QDate date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }
  // The value of a numeric box: the number as float text, "0" for an empty box;
  // empty when the text is not a number.
  static QString NumberText(const QString& typed);
  // paraname + "的值不能为空!" for the first required condition without a value;
  // empty when every required one has one.
  static QString RequiredMessage(const TReportDefine& report);
};

}  // namespace scr
