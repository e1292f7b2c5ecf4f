/*
 * Builds the scheme editor over a TSlnDialogHandler it owns. The header fields come from the
 * handler at construction, and the table list is redrawn from handler_->Scheme() after each add,
 * edit or delete. Table edits go through a modal TTabDialog and reach the handler only when that
 * dialog is accepted. At OK the handler checks the header fields; on success its Take result is
 * kept in taken_ for TakeScheme, and the dialog accepts.
 */
#include "manager/ui/SlnDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "manager/ui/Prompter.h"
#include "manager/ui/TabDialog.h"

namespace scr {

TSlnDialog::TSlnDialog(std::unique_ptr<TSlnDialogHandler> handler, QWidget* parent)
    : QDialog(parent), handler_(std::move(handler)) {
  setWindowTitle(QStringLiteral("表联合查询方案编辑"));
  auto* form = new QFormLayout;
  EditSlnId_ = new QLineEdit;
  EditSlnId_->setObjectName(QStringLiteral("EditSlnId"));
  EditSlnId_->setReadOnly(true);
  form->addRow(QStringLiteral("查询方案编码"), EditSlnId_);
  EditMainTabId_ = new QLineEdit;
  EditMainTabId_->setObjectName(QStringLiteral("EditMainTabId"));
  form->addRow(QStringLiteral("主表编码"), EditMainTabId_);
  EditNote_ = new QLineEdit;
  EditNote_->setObjectName(QStringLiteral("EditNote"));
  form->addRow(QStringLiteral("备注"), EditNote_);

  auto* detail = new QWidget;
  auto* detailLayout = new QVBoxLayout(detail);
  lv_ = new QTreeWidget;
  lv_->setObjectName(QStringLiteral("lv"));
  lv_->setRootIsDecorated(false);
  lv_->setHeaderLabels({QStringLiteral("表编码"), QStringLiteral("表名"),
                        QStringLiteral("父级表编码"), QStringLiteral("说明")});
  detailLayout->addWidget(lv_);
  auto* tableButtons = new QHBoxLayout;
  auto add = [&](const QString& text, void (TSlnDialog::*slot)()) {
    auto* button = new QPushButton(text);
    connect(button, &QPushButton::clicked, this, slot);
    tableButtons->addWidget(button);
  };
  add(QStringLiteral("新增(&N)"), &TSlnDialog::NewTabClick);
  add(QStringLiteral("编辑(&E)"), &TSlnDialog::EditTabClick);
  add(QStringLiteral("删除(&D)"), &TSlnDialog::DeleteTabClick);
  tableButtons->addStretch();
  detailLayout->addLayout(tableButtons);
  // Double-clicking a row opens the same editor as the edit button, so the row under the cursor
  // must already be current.
  connect(lv_, &QTreeWidget::itemDoubleClicked, this, &TSlnDialog::EditTabClick);
  auto* pages = new QTabWidget;
  pages->addTab(detail, QStringLiteral("联合查询明细"));

  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btnOk"));
  buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
  connect(ok, &QPushButton::clicked, this, &TSlnDialog::OkClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(pages);
  layout->addWidget(buttons);
  // Filled last, after every widget they write to exists.
  SetFields(handler_->Fields());
  FillTables();
}

void TSlnDialog::SetFields(const SlnFields& f) {
  EditSlnId_->setText(f.slnId);
  EditMainTabId_->setText(f.mainTabId);
  EditNote_->setText(f.note);
}

SlnFields TSlnDialog::Fields() const {
  return {EditSlnId_->text(), EditMainTabId_->text(), EditNote_->text()};
}

void TSlnDialog::FillTables() {
  // Rows are rebuilt from scratch in scheme order, so row i matches table index i, which the edit
  // and delete handlers rely on when they map the current row back to a table.
  lv_->clear();
  const TSln& sln = handler_->Scheme();
  for (int i = 0; i < sln.TabCount(); ++i) {
    const TTab* tab = sln.Tab(i);
    new QTreeWidgetItem(
        lv_, {QString::fromStdString(tab->tabId), QString::fromStdString(tab->tableName),
              QString::fromStdString(tab->parentTabId), QString::fromStdString(tab->caption)});
  }
}

void TSlnDialog::OkClick() {
  const SlnFields fields = Fields();
  // A returned message is the warning text; the dialog then stays open with the input as typed.
  if (const auto bad = handler_->Check(fields)) {
    TPrompter::Warn(this, *bad);
    return;
  }
  // Set only after the check passes, so taken_ stays empty when the dialog is cancelled or the
  // check fails.
  taken_ = handler_->Take(fields);
  accept();
}

void TSlnDialog::NewTabClick() {
  TTabDialog dialog(TTabDialogHandler::NewFields(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  handler_->AddTab(dialog.Fields());
  FillTables();
}

void TSlnDialog::EditTabClick() {
  // Qt gives -1 when no row is current; the early return below covers any index for which Tab
  // yields no table.
  const int index = lv_->indexOfTopLevelItem(lv_->currentItem());
  const TTab* tab = handler_->Scheme().Tab(index);
  if (!tab) return;
  TTabDialog dialog(TTabDialogHandler::FromTab(*tab), this);
  if (dialog.exec() != QDialog::Accepted) return;
  handler_->SetTab(index, dialog.Fields());
  FillTables();
}

void TSlnDialog::DeleteTabClick() {
  const int index = lv_->indexOfTopLevelItem(lv_->currentItem());
  const TTab* tab = handler_->Scheme().Tab(index);
  if (!tab) return;
  // Asked as a warning, so Cancel is the default and only an explicit OK removes the table.
  if (!TPrompter::Ask(this,
                      QStringLiteral("确定删除表定义<%1>?").arg(QString::fromStdString(tab->tabId)),
                      true))
    return;
  handler_->RemoveTab(index);
  FillTables();
}

}  // namespace scr
