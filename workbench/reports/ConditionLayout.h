#pragma once
// Where the label, the control and the tip of each condition go: in the condition
// dialog (default column layout or the stored custom places) and in the layout
// designer, and how the designer's places are written back.
#include <vector>

namespace scr {

class TReportDefine;
class TReportDetail;

struct TPlace {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const TPlace&) const = default;
};

struct TConditionPlaces {
  TPlace label;
  TPlace control;
  TPlace tip;
};

class TConditionLayout {
 public:
  static constexpr int kDialogWidth = 500;  // the condition dialog without custom places
  // Range of the report editor's size boxes; the designer's panel stays within it.
  static constexpr int kMinPanelWidth = 200, kMaxPanelWidth = 1000;
  static constexpr int kMinPanelHeight = 100, kMaxPanelHeight = 1000;

  // Places in the condition dialog, one per condition, and the dialog's size.
  static std::vector<TConditionPlaces> DialogPlaces(const TReportDefine& report, int* width,
                                                    int* height);
  // Places in the layout designer, one per condition.
  static std::vector<TConditionPlaces> DesignerPlaces(const TReportDefine& report);
  // Size of the designer's panel: the report's size kept within the editor's ranges.
  static void PanelSize(const TReportDefine& report, int* width, int* height);
  // Writes places chosen in the designer into the condition.
  static void TakeOver(const TConditionPlaces& places, TReportDetail& condition);

  static int ControlWidth(const TReportDetail& condition);
  static int ControlHeight(const TReportDetail& condition);
};

}  // namespace scr
