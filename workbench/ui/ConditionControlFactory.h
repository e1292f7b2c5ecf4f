#pragma once
// Creates the control of a condition kind for the condition dialog (its initial
// state is set by the junction that binds it).
#include <QColor>

class QWidget;

namespace scr {

class TReportDetail;

class TConditionControlFactory {
 public:
  // The pale yellow of the value controls.
  static QColor ValueColor() { return QColor(0xFF, 0xFF, 0xBF); }
  // nullptr for a kind outside 0 to 9.
  static QWidget* Create(const TReportDetail& condition, const QColor& background, QWidget* parent);
};

}  // namespace scr
