/*
 * Runs the grid's find-next search on a pool thread and moves the view's current cell to the cell
 * it finds. FindNext captures the table, the model's order, the visible columns in display order,
 * the current cell and the text, and passes them to FindInGrid through QtConcurrent. The
 * QFutureWatcher search_ then calls Finish on this object's thread. The shared atomic flag stop_
 * is raised by a newer search or by the destructor to ask the running task to stop. Each task
 * holds its own copy of that pointer, so the flag outlives the bar.
 */
#include "workbench/ui/GridFindBar.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QtConcurrent>

#include "workbench/core/ResultGridModel.h"

TGridFindBar::TGridFindBar(QTableView* view, TResultGridModel* model, QWidget* parent)
    : QWidget(parent), view_(view), model_(model) {
  setObjectName("findBar");
  text_ = new QLineEdit;
  text_->setObjectName("txtFind");
  text_->setPlaceholderText(QStringLiteral("查找"));
  text_->setClearButtonEnabled(true);
  auto* next = new QToolButton;
  next->setText(QStringLiteral("查找下一个"));
  auto* close = new QToolButton;
  close->setText(QStringLiteral("关闭"));
  status_ = new QLabel;
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(text_, 1);
  layout->addWidget(next);
  layout->addWidget(status_);
  layout->addWidget(close);
  connect(text_, &QLineEdit::returnPressed, this, &TGridFindBar::FindNext);
  connect(next, &QToolButton::clicked, this, &TGridFindBar::FindNext);
  connect(close, &QToolButton::clicked, this, [this] {
    hide();
    view_->setFocus();
  });
  // The watcher emits finished on the thread this object lives on, so Finish may touch the view
  // and the label.
  connect(&search_, &QFutureWatcher<std::optional<TGridCell>>::finished, this,
          &TGridFindBar::Finish);
  hide();
}

TGridFindBar::~TGridFindBar() {
  // The flag is raised before waiting, so the running search can end early instead of scanning to
  // the end while the destructor blocks.
  if (stop_) *stop_ = true;
  search_.waitForFinished();
}

void TGridFindBar::Open() {
  show();
  text_->setFocus();
  text_->selectAll();
}

void TGridFindBar::FindNext() {
  const auto table = model_->Table();
  if (!table || text_->text().isEmpty()) return;
  if (stop_) *stop_ = true;  // a newer search replaces one still running
  // Each search gets a new flag, so the raised flag stays with the replaced task and the new task
  // starts unstopped.
  stop_ = std::make_shared<std::atomic<bool>>(false);
  std::vector<int> columns;
  const QHeaderView* header = view_->horizontalHeader();
  // Columns are walked in visual order, so the search follows what the user sees. For example,
  // columns moved to 2,0,1 are searched in that order. Hidden sections and columns beyond the
  // table's column count are skipped.
  for (int visual = 0; visual < header->count(); ++visual) {
    const int column = header->logicalIndex(visual);
    if (!header->isSectionHidden(column) && column < static_cast<int>(table->ColumnCount()))
      columns.push_back(column);
  }
  const QModelIndex current = view_->currentIndex();
  TGridCell after;
  if (current.isValid()) after = {current.row(), current.column()};
  status_->setText(QStringLiteral("查找中…"));
  search_.setFuture(QtConcurrent::run(
      [table, order = model_->Order(), columns, after, wanted = text_->text(), stop = stop_] {
        return FindInGrid(*table, order, columns, after, wanted, stop.get());
      }));
}

void TGridFindBar::Finish() {
  const std::optional<TGridCell> cell = search_.result();
  // The row is checked against the model's current row count before it is turned into an index.
  if (cell && cell->row < model_->rowCount()) {
    const QModelIndex index = model_->index(cell->row, cell->column);
    view_->setCurrentIndex(index);
    view_->scrollTo(index);
    status_->clear();
  } else {
    status_->setText(QStringLiteral("未找到"));
  }
  emit Found(cell.has_value());
}
