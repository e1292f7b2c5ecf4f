#pragma once
// The dialog 字段显示设置: one grid row per result column (name, width, shown,
// footer kind, title, footer text) and the grid-wide settings beside it (frozen
// columns, options, title and data fonts, heights and colours, footer colour).
// One dialog is kept per window: when the settings it opens on have no field
// settings, the grid-wide controls keep what they showed last.
#include <QDialog>
#include <string>
#include <vector>

#include "workbench/reports/ReportDefine.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class QTableWidget;

namespace scr {

class TColorButton;

class TFieldSetDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TFieldSetDialog(QWidget* parent = nullptr);

  // The names of the footer kinds 0 to 4.
  static const QStringList& KindNames();
  // The kind of a name; a name not in the list counts as 0.
  static int KindOfName(const QString& name);

  // Fills the dialog from the result's columns and the settings.
  void Open(const std::vector<std::string>& columns, const TReportDefine& settings);
  // Writes the dialog's values into the settings.
  void TakeOver(TReportDefine& settings) const;
  // Open, show modally and, on 确定(&O), take over into takeInto; true when confirmed.
  bool Edit(const std::vector<std::string>& columns, const TReportDefine& openOn,
            TReportDefine& takeInto);

  QTableWidget* Grid() const { return grid_; }

  enum Column { kName, kWidth, kVisible, kKind, kCaption, kTip };

 private:
  struct FontControls {
    QComboBox* name;
    QSpinBox* size;
    TColorButton* color;
    QComboBox* style;
  };
  QWidget* MakeFontGroup(const char* name, const QString& title, FontControls& controls);
  void FillOptions(const TReportDefine& settings);
  QComboBox* KindBox(int row) const;

  QTableWidget* grid_;
  QSpinBox* fixCols_;
  QCheckBox* autoSort_;
  QCheckBox* autoFit_;
  QCheckBox* showRecNo_;
  QSpinBox* titleHeight_;
  FontControls titleFont_{};
  QSpinBox* gridHeight_;
  TColorButton* gridColor_;
  FontControls gridFont_{};
  TColorButton* footColor_;
};

}  // namespace scr
