#pragma once
// The lookup grid of a button-edit condition: a borderless window on top of the
// condition dialog listing the rows of the condition's value-selection SQL. Typed
// letters search the search column; Enter or a double click picks the row's value.
#include <QWidget>
#include <memory>

class QLabel;
class QStandardItemModel;
class QTableView;

namespace scr {

class ResultTable;

class TLookupPopup : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kColumnWidth = 80;

  explicit TLookupPopup(QWidget* parent = nullptr);

  // Empties the search text and hides the grid until a result is shown.
  void Reset();
  // Shows the rows at the global point; capfield is searched, valfield is picked.
  void ShowResult(const ResultTable& table, QPoint at, const QString& capfield,
                  const QString& valfield);
  const QString& SearchText() const { return search_; }
  // The row the grid's cursor is on, -1 when none.
  int CurrentRow() const;
  QTableView* Grid() const { return grid_; }

 signals:
  // The value column of the chosen row.
  void Picked(const QString& value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Pick();
  void Search();
  bool HandleKey(QKeyEvent* event);

  QLabel* lblSearch_;
  QTableView* grid_;
  QStandardItemModel* model_;
  int capColumn_ = -1;
  int valColumn_ = -1;
  QString search_;
};

}  // namespace scr
