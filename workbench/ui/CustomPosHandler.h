#pragma once
// Runs the layout designer for a report and, when it is confirmed, writes the
// places of labels, controls and tips and the dialog's size into the report.
class QWidget;

namespace scr {

class TReportDefine;

class TCustomPosHandler {
 public:
  // True when the designer was confirmed; a cancel changes nothing.
  static bool Design(TReportDefine& report, QWidget* parent = nullptr);
};

}  // namespace scr
