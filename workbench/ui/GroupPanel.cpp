/*
 * Keeps the panel's buttons in step with the grouped model's group columns. Every change goes
 * through SetGroupColumns, and the model's GroupColumnsChanged signal triggers Rebuild, which
 * recreates all the buttons. A drop carrying a header column adds a grouping. A button released
 * outside the panel, or a choice in its context menu, removes one. The busy label and cancel
 * button follow the model's GroupingStarted and GroupingReady signals and its Busy state.
 */
#include "workbench/ui/GroupPanel.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>

#include "workbench/core/GroupedGridModel.h"
#include "workbench/ui/HeaderDragSource.h"

namespace {
// The dynamic property that stores each button's logical column.
constexpr const char* kColumnProperty = "groupColumn";
}

TGroupPanel::TGroupPanel(TGroupedGridModel* model, QWidget* parent)
    : QFrame(parent), model_(model) {
  setObjectName("groupPanel");
  setAcceptDrops(true);
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  hint_ = new QLabel(QStringLiteral("可将栏目拖到此处，进行分组显示"), this);
  hint_->setObjectName("groupHint");
  hint_->setEnabled(false);
  buttons_ = new QHBoxLayout;
  busy_ = new QLabel(QStringLiteral("正在分组..."), this);
  cancel_ = new QToolButton(this);
  cancel_->setObjectName("groupCancel");
  cancel_->setText(QStringLiteral("取消"));
  layout->addWidget(hint_);
  layout->addLayout(buttons_);
  layout->addStretch(1);
  layout->addWidget(busy_);
  layout->addWidget(cancel_);
  // The minimum height is based on the hint's height, so the panel keeps its height when the hint
  // is hidden.
  setMinimumHeight(hint_->sizeHint().height() + 12);
  ShowBusy(false);
  connect(cancel_, &QToolButton::clicked, model_, &TGroupedGridModel::Cancel);
  connect(model_, &TGroupedGridModel::GroupColumnsChanged, this, &TGroupPanel::Rebuild);
  connect(model_, &TGroupedGridModel::GroupingStarted, this, [this] { ShowBusy(true); });
  connect(model_, &TGroupedGridModel::GroupingReady, this, [this] { ShowBusy(false); });
  // This slot is connected after Rebuild and so runs after it. Clearing every grouping hides the
  // busy state even while the model is still busy.
  connect(model_, &TGroupedGridModel::GroupColumnsChanged, this,
          [this] { ShowBusy(model_->Busy() && !model_->GroupColumns().empty()); });
}

void TGroupPanel::AddColumn(int column) {
  std::vector<int> columns = model_->GroupColumns();
  // A column that is already grouped is ignored, so it never gets two buttons.
  if (std::find(columns.begin(), columns.end(), column) != columns.end()) return;
  columns.push_back(column);
  model_->SetGroupColumns(std::move(columns));
}

void TGroupPanel::RemoveColumn(int column) {
  std::vector<int> columns = model_->GroupColumns();
  // Removing a column that is not grouped leaves the list unchanged but still passes it to
  // SetGroupColumns.
  std::erase(columns, column);
  model_->SetGroupColumns(std::move(columns));
}

void TGroupPanel::RemoveAll() {
  model_->SetGroupColumns({});
}

QToolButton* TGroupPanel::Button(int column) const {
  // cancel_ is excluded because it has no column property. toInt on the invalid value gives 0,
  // which would match column 0.
  for (auto* button : findChildren<QToolButton*>())
    if (button->property(kColumnProperty).toInt() == column && button != cancel_) return button;
  return nullptr;
}

void TGroupPanel::ShowBusy(bool busy) {
  busy_->setVisible(busy);
  cancel_->setVisible(busy);
}

void TGroupPanel::Rebuild() {
  // takeAt(0) runs until the layout is empty, deleting each old button and its layout item.
  while (QLayoutItem* item = buttons_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const std::vector<int>& columns = model_->GroupColumns();
  hint_->setVisible(columns.empty());
  for (int column : columns) {
    auto* button = new QToolButton(this);
    button->setText(model_->headerData(column, Qt::Horizontal).toString());
    button->setProperty(kColumnProperty, column);
    button->setToolTip(QStringLiteral("拖离此处取消该分组"));
    // The panel filters each button's events to catch releases outside the panel and context-menu
    // requests.
    button->installEventFilter(this);
    buttons_->addWidget(button);
  }
}

void TGroupPanel::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags whose mime data carries a column are accepted, so other drops are refused.
  if (THeaderDragSource::Column(event->mimeData()) >= 0) event->acceptProposedAction();
}

void TGroupPanel::dropEvent(QDropEvent* event) {
  const int column = THeaderDragSource::Column(event->mimeData());
  if (column < 0) return;
  event->acceptProposedAction();
  AddColumn(column);
}

bool TGroupPanel::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QToolButton*>(watched);
  if (!button) return QFrame::eventFilter(watched, event);
  const int column = button->property(kColumnProperty).toInt();
  if (event->type() == QEvent::MouseButtonRelease) {
    // Released off the panel: the button was dragged away.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // The release point is mapped from the button into panel coordinates. A point outside the
    // panel's rect counts as dragged off.
    if (!rect().contains(button->mapTo(this, mouse->position().toPoint()))) {
      RemoveColumn(column);
      return true;
    }
  } else if (event->type() == QEvent::ContextMenu) {
    QMenu menu;
    menu.addAction(QStringLiteral("取消该分组"), this, [this, column] { RemoveColumn(column); });
    menu.addAction(QStringLiteral("取消全部分组"), this, &TGroupPanel::RemoveAll);
    menu.exec(static_cast<QContextMenuEvent*>(event)->globalPos());
    // The event is consumed, so the button shows no other menu.
    return true;
  }
  return QFrame::eventFilter(watched, event);
}
