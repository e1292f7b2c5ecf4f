#pragma once
// The group panel above the result grid: the hint "可将栏目拖到此处，进行分组显示"
// while nothing is grouped, else a button per grouping column (outermost first).
// A column title dropped here groups by that column as well; a button dragged off
// the panel, or its context menu, ends that grouping. While a grouping is made the
// panel says so and offers a cancel.
#include <QFrame>

class QHBoxLayout;
class QLabel;
class QToolButton;
class TGroupedGridModel;

class TGroupPanel : public QFrame {
  Q_OBJECT

 public:
  explicit TGroupPanel(TGroupedGridModel* model, QWidget* parent = nullptr);

  // Groups by column as well (innermost); a column already grouped is left alone.
  void AddColumn(int column);
  void RemoveColumn(int column);
  void RemoveAll();
  QLabel* Hint() const { return hint_; }
  // The button of a grouping column, or nullptr.
  QToolButton* Button(int column) const;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rebuild();
  void ShowBusy(bool busy);

  TGroupedGridModel* model_;
  QHBoxLayout* buttons_;
  QLabel* hint_;
  QLabel* busy_;
  QToolButton* cancel_;
};
