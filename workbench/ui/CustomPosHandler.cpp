/*
 * Runs TFieldPosCustomDialog modally. On accept, each condition in report.conditions takes over
 * the places at its index, and the panel's size becomes the report's width and height.
 */
#include "workbench/ui/CustomPosHandler.h"

#include "workbench/reports/ReportDefine.h"
#include "workbench/ui/FieldPosCustomDialog.h"

namespace scr {

bool TCustomPosHandler::Design(TReportDefine& report, QWidget* parent) {
  TFieldPosCustomDialog dialog(report, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  const std::vector<TConditionPlaces> places = dialog.Places();
  int index = 0;
  for (TReportDetail& condition : report.conditions)
    TConditionLayout::TakeOver(places[static_cast<size_t>(index++)], condition);
  report.width = dialog.PanelSize().width();
  report.height = dialog.PanelSize().height();
  return true;
}

}  // namespace scr
