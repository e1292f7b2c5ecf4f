/*
 * Builds the explorer window's widgets and offers small helpers; the decisions are made by
 * whatever connects to its signals. Each page is a TResultGrid tagged with its relation number,
 * which PageOf uses to find a page that is already open. Clicks in the relation list, the cancel
 * button and the window gaining activation are passed on as signals.
 */
#include "workbench/ui/FrmDataExplorer.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QStatusBar>
#include <QVBoxLayout>

#include "workbench/lang/FormTranslator.h"
#include "workbench/ui/GridMenu.h"
#include "workbench/ui/ResultGrid.h"

namespace scr {

namespace {
constexpr const char* kRelationProperty = "relation";
}

TFrmDataExplorer::TFrmDataExplorer(TDesktopFace& face, QWidget* parent) : QDialog(parent) {
  setObjectName("FrmDataExplorer");
  TFormTranslator::MarkRuntimeText(this);  // titled after its report
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(kWidth, kHeight);
  // Centres the window on the parent's top-level frame, using the fixed size that was just set.
  if (parent) move(parent->window()->frameGeometry().center() - QPoint(kWidth / 2, kHeight / 2));

  PageMain = new QTabWidget(this);
  PageMain->setObjectName("PageMain");
  PageMain->setTabsClosable(true);
  PageMain->setDocumentMode(true);
  connect(PageMain, &QTabWidget::tabCloseRequested, this, [this](int index) {
    QWidget* page = PageMain->widget(index);
    PageMain->removeTab(index);
    // deleteLater removes the page once control returns to the event loop, not inside the tab
    // bar's signal.
    page->deleteLater();
  });
  auto* closePage = new QAction(this);
  closePage->setShortcut(QKeySequence("Ctrl+W"));
  addAction(closePage);
  connect(closePage, &QAction::triggered, this, [this] {
    // Ctrl+W reuses the close path by emitting tabCloseRequested itself. With no pages,
    // currentIndex is -1 and nothing happens.
    if (PageMain->currentIndex() >= 0) emit PageMain->tabCloseRequested(PageMain->currentIndex());
  });

  groupRelations = new QGroupBox(QStringLiteral("关联报表分析"), this);
  lstRelations = new QListWidget(groupRelations);
  lstRelations->setObjectName("lstRelations");
  auto* groupLayout = new QVBoxLayout(groupRelations);
  groupLayout->setContentsMargins(2, 2, 2, 2);
  groupLayout->addWidget(lstRelations);
  groupRelations->setFixedWidth(200);
  connect(lstRelations, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { emit RelationClicked(lstRelations->row(item)); });

  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  statusHint = new QLabel(QStringLiteral("点击关联报表分析查看各子项数据"));
  messagePane = new QLabel;
  messagePane->setObjectName("messagePane");
  TFormTranslator::MarkRuntimeText(messagePane);
  btnCancel = new QPushButton(QStringLiteral("取消"));
  btnCancel->hide();
  connect(btnCancel, &QPushButton::clicked, this, &TFrmDataExplorer::CancelRequested);
  status->addWidget(statusHint);
  status->addWidget(messagePane, 1);
  status->addPermanentWidget(btnCancel);

  auto* centre = new QHBoxLayout;
  centre->addWidget(PageMain, 1);
  centre->addWidget(groupRelations);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 0);
  layout->addLayout(centre, 1);
  layout->addWidget(status);
  gridMenu = new TGridMenu(face, this);
}

void TFrmDataExplorer::AddRelationItem(const QString& note) {
  lstRelations->addItem(QStringLiteral(" >>") + note);
}

QWidget* TFrmDataExplorer::PageOf(int relation) const {
  // Returns the first matching page. A page without the property reads as 0, because an invalid
  // QVariant converts to 0.
  for (int i = 0; i < PageMain->count(); ++i)
    if (PageMain->widget(i)->property(kRelationProperty).toInt() == relation)
      return PageMain->widget(i);
  return nullptr;
}

TResultGrid* TFrmDataExplorer::AddPage(int relation, const QString& caption,
                                       std::shared_ptr<const ResultTable> table,
                                       const TGridLook& look) {
  auto* grid = new TResultGrid;
  // This tag is what PageOf reads back.
  grid->setProperty(kRelationProperty, relation);
  grid->setAutoFillBackground(true);
  grid->setBackgroundRole(QPalette::Button);
  grid->View()->setFrameShape(QFrame::NoFrame);
  grid->SetTable(std::move(table));
  grid->ApplyLook(look);
  gridMenu->Attach(grid);
  // addTab returns the new index, which is made current at once.
  PageMain->setCurrentIndex(PageMain->addTab(grid, caption));
  return grid;
}

void TFrmDataExplorer::SetMessage(const QString& text) {
  messagePane->setText(text);
}

void TFrmDataExplorer::SetRunning(bool running) {
  btnCancel->setVisible(running);
}

void TFrmDataExplorer::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Fires only when the window gains activation, not when it loses it.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) emit Activated();
}

}  // namespace scr
