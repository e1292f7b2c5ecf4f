/*
 * Works out a report condition's values from its stored definition: the starting and cleared
 * values for each kind, lenient reading of typed dates and numbers, and the check that every
 * required condition has a value.
 */
#include "workbench/core/ConditionValues.h"

#include <QLocale>

#include "workbench/reports/ReportDefine.h"

namespace scr {
namespace {
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}
}  // namespace

bool TConditionValues::HoldsValue(int kind) {
  return kind >= kKindText && kind <= kKindOptions && kind != kKindLine;
}

QDate TConditionValues::ParseDate(const QString& text) {
  const QString trimmed = text.trimmed();
  // Formats are tried in order and the first valid parse wins, so a text that fits both the ISO
  // form and a locale form is read the ISO way. The application's default locale is tried before
  // the system one.
  for (const QString& format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy/M/d"),
                                QLocale().dateFormat(QLocale::ShortFormat),
                                QLocale::system().dateFormat(QLocale::ShortFormat)}) {
    const QDate date = QDate::fromString(trimmed, format);
    if (date.isValid()) return date;
  }
  return {};
}

QString TConditionValues::NumberText(const QString& typed) {
  const QString trimmed = typed.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("0");
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  if (!ok) return {};
  // A parsed number is normalised to at most 15 significant digits, so "1.50" gives "1.5" and
  // "1e3" gives "1000".
  return QString::number(value, 'g', 15);
}

QString TConditionValues::Initial(const TReportDetail& c, QDate today) {
  const QString paravalue = Q(c.paravalue);
  switch (c.Kind()) {
    case kKindNumber:
      return paravalue.isEmpty() ? QStringLiteral("0") : paravalue;
    case kKindDate: {
      const QDate date = ParseDate(paravalue);
      // A stored date that does not parse is replaced by today's date, while a date that parses
      // keeps its stored text and is not reformatted.
      return date.isValid() ? paravalue : DateText(today);
    }
    case kKindCheck:
      // Any stored value other than the yes value, including an empty one, starts the box as
      // unchecked.
      return paravalue == Q(c.yesvalue) ? Q(c.yesvalue) : Q(c.novalue);
    default:
      return paravalue;
  }
}

QString TConditionValues::Cleared(const TReportDetail& c, QDate today) {
  switch (c.Kind()) {
    case kKindNumber:
      return QStringLiteral("0");
    case kKindDate:
      return DateText(today);
    case kKindCheck:
      return QStringLiteral("否");  // whatever the box's own "no" value is
    default:
      return {};
  }
}

QString TConditionValues::RequiredMessage(const TReportDefine& report) {
  for (const TReportDetail& c : report.conditions) {
    // Line kinds, unknown kinds and conditions that allow null are never required.
    if (!HoldsValue(c.Kind()) || c.allownull) continue;
    // A value made only of blanks counts as empty.
    if (Q(c.currentValue).trimmed().isEmpty())
      return Q(c.paraname) + QStringLiteral("的值不能为空!");
  }
  return {};
}

}  // namespace scr
