/*
 * Lists server ids as tick boxes in a list widget; 确定(&O) accepts the dialog and 取消(&C) rejects
 * it. AddServer appends an unticked entry, SetServers rebuilds the list and carries ticks over by
 * id, and IsServerSelected reads a tick back by id.
 */
#include "workbench/ui/ServerSelectDialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TServerSelectDialog::TServerSelectDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("ServerSelectDialog");
  setWindowTitle(QStringLiteral("服务器选择"));
  ListServer = new QListWidget(this);
  ListServer->setObjectName("ListServer");
  auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
  auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ListServer);
  layout->addLayout(buttons);
}

// Duplicate ids are not checked for; each call appends another item.
void TServerSelectDialog::AddServer(const QString& id) {
  auto* item = new QListWidgetItem(id, ListServer);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
}

// With duplicate ids, only the first matching item's tick counts.
bool TServerSelectDialog::IsServerSelected(const QString& id) const {
  for (int i = 0; i < ListServer->count(); ++i)
    if (ListServer->item(i)->text() == id) return ListServer->item(i)->checkState() == Qt::Checked;
  return false;
}

// Ticks are kept by text. With A ticked and B not, the ids {B, C, A} leave B and C unticked and A
// ticked; a ticked id missing from ids is dropped.
void TServerSelectDialog::SetServers(const QStringList& ids) {
  QStringList ticked;
  for (int i = 0; i < ListServer->count(); ++i)
    if (ListServer->item(i)->checkState() == Qt::Checked) ticked << ListServer->item(i)->text();
  ListServer->clear();
  for (const QString& id : ids) {
    AddServer(id);
    if (ticked.contains(id)) ListServer->item(ListServer->count() - 1)->setCheckState(Qt::Checked);
  }
}
