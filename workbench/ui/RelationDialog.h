#pragma once
// 关联定义: a link to another report with up to nine mappings. Kept and reused: a new
// link starts from the dialog's previous content.
#include <QDialog>
#include <functional>

class QLineEdit;
class QTableWidget;

namespace scr {

struct TReportRelation;

class TRelationDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kRows = 9;

  explicit TRelationDialog(std::function<void(const QString&)> refuse, QWidget* parent = nullptr);

  void Fill(const TReportRelation& relation);
  // The mappings are the rows down to the first one with an empty first column.
  void TakeOver(TReportRelation& relation) const;
  QTableWidget* Mappings() const { return grid_; }

 private:
  void BtnOkClick();
  void ResetRows(int count);
  QString Cell(int row, int column) const;

  std::function<void(const QString&)> refuse_;
  QLineEdit* edtReport_;
  QLineEdit* edtNote_;
  QTableWidget* grid_;
};

}  // namespace scr
