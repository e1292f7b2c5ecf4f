#pragma once
// The layout designer of a report's condition dialog: a grid-patterned panel of the
// dialog's size with each condition's label, a stand-in control and its tip. A click
// puts the move-and-resize handle on an item (or on the panel, which only grows
// and shrinks); the places are read back when the designer is confirmed.
#include <QDialog>
#include <vector>

#include "workbench/reports/ConditionLayout.h"

namespace scr {

class TMoveResizeHandle;
class TReportDefine;

class TFieldPosCustomDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TFieldPosCustomDialog(const TReportDefine& report, QWidget* parent = nullptr);

  // Places of every condition's items as they stand now.
  std::vector<TConditionPlaces> Places() const;
  QSize PanelSize() const;

  QWidget* Panel() const { return panel_; }
  TMoveResizeHandle* Handle() const { return handle_; }
  // The label, stand-in control and tip of condition index.
  QWidget* LabelOf(int index) const { return items_[static_cast<size_t>(index)].label; }
  QWidget* ControlOf(int index) const { return items_[static_cast<size_t>(index)].control; }
  QWidget* TipOf(int index) const { return items_[static_cast<size_t>(index)].tip; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Items {
    QWidget* label;
    QWidget* control;
    QWidget* tip;
  };
  void Adopt(QWidget* item);
  void FitContainer();

  QWidget* container_;
  QWidget* panel_;
  TMoveResizeHandle* handle_;
  std::vector<Items> items_;
};

}  // namespace scr
