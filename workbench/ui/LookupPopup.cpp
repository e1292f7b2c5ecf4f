/*
 * A frameless, always-on-top tool window that lists a result table and lets the user pick a row.
 * ShowResult copies every cell into a QStandardItemModel and resolves capfield and valfield to
 * columns. Typed ASCII letters build an upper-case search string that is matched against the
 * caption column. Enter or a double-click hides the popup and emits Picked with the value column's
 * text. Keys reach HandleKey both through the grid's event filter and through the popup's own
 * keyPressEvent, so searching works wherever the focus is inside the popup.
 */
#include "workbench/ui/LookupPopup.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "client/ResultTable.h"

namespace scr {
namespace {
// Returns -1 for an empty name or a name the table lacks. Callers treat -1 as "no such column".
int ColumnOf(const ResultTable& table, const QString& name) {
  if (name.isEmpty()) return -1;
  const auto found = table.FindColumn(name.toStdString());
  return found ? static_cast<int>(*found) : -1;
}
}  // namespace

TLookupPopup::TLookupPopup(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      lblSearch_(new QLabel(this)),
      grid_(new QTableView(this)),
      model_(new QStandardItemModel(this)) {
  setObjectName(QStringLiteral("LookupPopup"));
  auto* hint = new QLabel(QStringLiteral("按↑↓进行记录的选择,双击选择相应的记录信息>>"), this);
  lblSearch_->setObjectName(QStringLiteral("lblSearch"));
  QPalette red = lblSearch_->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  lblSearch_->setPalette(red);
  QFont bold = lblSearch_->font();
  bold.setBold(true);
  lblSearch_->setFont(bold);
  auto* btnClose = new QPushButton(QStringLiteral("关闭"), this);
  btnClose->setObjectName(QStringLiteral("btnLookupClose"));
  connect(btnClose, &QPushButton::clicked, this, &QWidget::hide);
  grid_->setObjectName(QStringLiteral("lookupGrid"));
  grid_->setModel(model_);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->verticalHeader()->setDefaultSectionSize(20);
  // The filter sees the grid's key presses before the table view does, so letters feed the search
  // instead of the view's own item search.
  grid_->installEventFilter(this);
  // The grid stays hidden until ShowResult fills it.
  grid_->hide();
  connect(grid_, &QTableView::doubleClicked, this, &TLookupPopup::Pick);
  auto* top = new QHBoxLayout;
  top->addWidget(hint);
  top->addWidget(lblSearch_, 1);
  top->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addLayout(top);
  layout->addWidget(grid_, 1);
  resize(420, 240);
}

void TLookupPopup::Reset() {
  search_.clear();
  lblSearch_->clear();
  grid_->hide();
  model_->clear();
}

void TLookupPopup::ShowResult(const ResultTable& table, QPoint at, const QString& capfield,
                              const QString& valfield) {
  // Clearing drops the previous rows and headers. search_ is not reset here; Reset does that.
  model_->clear();
  QStringList titles;
  for (const ResultColumn& column : table.Columns()) titles << QString::fromStdString(column.name);
  model_->setHorizontalHeaderLabels(titles);
  for (size_t row = 0; row < table.RowCount(); ++row) {
    QList<QStandardItem*> items;
    for (size_t column = 0; column < table.ColumnCount(); ++column) {
      const std::string_view text = table.Text(row, column);
      // Each cell is decoded from UTF-8 using the view's explicit length, so no terminating zero
      // is needed.
      items << new QStandardItem(
          QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    model_->appendRow(items);
  }
  capColumn_ = ColumnOf(table, capfield);
  valColumn_ = ColumnOf(table, valfield);
  // Every column gets the same width, kColumnWidth.
  for (int column = 0; column < model_->columnCount(); ++column)
    grid_->setColumnWidth(column, kColumnWidth);
  move(at);
  grid_->show();
  show();
  raise();
  // The window is activated and the grid focused, so arrow keys and typed letters act at once.
  activateWindow();
  grid_->setFocus();
  // The first row becomes current, so pressing Enter right away picks it.
  if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 0));
}

int TLookupPopup::CurrentRow() const {
  const QModelIndex current = grid_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TLookupPopup::Pick() {
  const int row = CurrentRow();
  if (row < 0) return;
  // Without a value column the pick still happens and emits an empty string.
  const QString value = valColumn_ >= 0 ? model_->item(row, valColumn_)->text() : QString();
  // The popup hides before emitting, so a slot that shows it again is not undone.
  hide();
  emit Picked(value);
}

void TLookupPopup::Search() {
  lblSearch_->setText(search_);
  if (search_.isEmpty() || capColumn_ < 0) return;
  for (int row = 0; row < model_->rowCount(); ++row) {
    // The match is case-sensitive, but search_ holds only upper case. With "AB", a caption "xABy"
    // matches while "ab" does not.
    if (model_->item(row, capColumn_)->text().contains(search_, Qt::CaseSensitive)) {
      grid_->setCurrentIndex(model_->index(row, capColumn_));
      return;
    }
  }
  // No row matches: the cursor ends after the last row.
  grid_->clearSelection();
  grid_->setCurrentIndex(QModelIndex());
}

bool TLookupPopup::HandleKey(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Pick();
      return true;
    case Qt::Key_Escape:
      hide();
      return true;
    case Qt::Key_Backspace:
      search_.chop(1);
      Search();
      return true;
    default:
      break;
  }
  const QString text = event->text();
  // Only a single ASCII letter extends the search. Digits, punctuation and non-Latin letters fall
  // through as unhandled.
  if (text.size() == 1 && text.front().isLetter() && text.front().unicode() < 128) {
    // The letter is upper-cased before matching, whatever the shift state.
    search_ += text.toUpper();
    Search();
    return true;
  }
  // Unhandled keys return false, so the grid or the widget handles them; arrow keys still move the
  // row.
  return false;
}

bool TLookupPopup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress &&
      HandleKey(static_cast<QKeyEvent*>(event))) {
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TLookupPopup::keyPressEvent(QKeyEvent* event) {
  if (!HandleKey(event)) QWidget::keyPressEvent(event);
}

bool TLookupPopup::event(QEvent* event) {
  // Back to the front when it loses the focus while it is shown.
  if (event->type() == QEvent::WindowDeactivate && isVisible()) {
    // The raise waits for the event loop, after the deactivation has been processed. It checks
    // visibility again because the popup may have been hidden in between.
    QTimer::singleShot(0, this, [this] {
      if (isVisible()) raise();
    });
  }
  return QWidget::event(event);
}

}  // namespace scr
