#pragma once
// The find bar of a result grid (Ctrl+F): a text box, 查找下一个 and a status; the
// search runs off the window's thread and selects the cell it finds.
#include <QFutureWatcher>
#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>

#include "workbench/core/GridFind.h"

class QLabel;
class QLineEdit;
class QTableView;
class TResultGridModel;

class TGridFindBar : public QWidget {
  Q_OBJECT

 public:
  TGridFindBar(QTableView* view, TResultGridModel* model, QWidget* parent = nullptr);
  ~TGridFindBar() override;

  QLineEdit* Text() const { return text_; }
  // Shows the bar with the focus in its text box.
  void Open();
  // Starts a search after the grid's current cell; Found follows.
  void FindNext();

 signals:
  void Found(bool found);

 private:
  void Finish();

  QTableView* view_;
  TResultGridModel* model_;
  QLineEdit* text_;
  QLabel* status_;
  QFutureWatcher<std::optional<TGridCell>> search_;
  std::shared_ptr<std::atomic<bool>> stop_;
};
