/*
 * Shows one table definition of a query scheme in seven edits and hands it back as TabFields. The
 * fields are loaded once from the constructor argument. OK checks them through the static
 * TTabDialogHandler::Check and closes only when no message comes back; the caller then reads
 * Fields. The command's line breaks are shown as LF and returned as CR LF.
 */
#include "manager/ui/TabDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "manager/ui/Prompter.h"

namespace scr {
namespace {

// Creates an edit with no parent and names it for lookup; adding it to the form row later puts it
// under the dialog.
QLineEdit* Edit(const char* name) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

}  // namespace

TTabDialog::TTabDialog(const TabFields& fields, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("表定义"));
  auto* form = new QFormLayout;
  EditTabId_ = Edit("EditTabId");
  EditTabId_->setReadOnly(true);
  form->addRow(QStringLiteral("表编码"), EditTabId_);
  EditTableName_ = Edit("EditTableName");
  form->addRow(QStringLiteral("表名"), EditTableName_);
  EditParentTabId_ = Edit("EditParentTabId");
  form->addRow(QStringLiteral("父表编码"), EditParentTabId_);
  EditNote_ = Edit("EditNote");
  form->addRow(QStringLiteral("备注"), EditNote_);
  EditLinkFields_ = Edit("EditLinkFields");
  form->addRow(QStringLiteral("主表关联字段"), EditLinkFields_);
  EditCommand_ = new QPlainTextEdit;
  EditCommand_->setObjectName(QStringLiteral("EditCommand"));
  form->addRow(QStringLiteral("查询命令"), EditCommand_);
  EditSFTabId_ = Edit("EditSFTabId");
  form->addRow(QStringLiteral("SW编码"), EditSFTabId_);

  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btnOk"));
  buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
  connect(ok, &QPushButton::clicked, this, &TTabDialog::OkClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  SetFields(fields);
}

void TTabDialog::SetFields(const TabFields& f) {
  EditTabId_->setText(f.tabId);
  EditTableName_->setText(f.tableName);
  EditParentTabId_->setText(f.parentTabId);
  EditNote_->setText(f.note);
  EditLinkFields_->setText(f.linkFields);
  QString command = f.command;
  // CR LF is turned into LF so the plain-text editor shows one break per line, e.g. "a\r\nb"
  // becomes "a\nb".
  EditCommand_->setPlainText(command.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  EditSFTabId_->setText(f.sfTabId);
}

TabFields TTabDialog::Fields() const {
  // The command keeps its line breaks as CR LF, as the scheme file stores them.
  QString command = EditCommand_->toPlainText();
  // Folding CR LF to LF first keeps existing pairs from doubling: "a\r\nb\nc" becomes "a\nb\nc"
  // and then "a\r\nb\r\nc", not "a\r\r\nb\r\nc".
  command.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  command.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return {EditTabId_->text(),  EditTableName_->text(),  EditParentTabId_->text(),
          EditNote_->text(),   EditLinkFields_->text(), command,
          EditSFTabId_->text()};
}

void TTabDialog::OkClick() {
  // The same conversion runs here, so the check sees the command exactly as Fields returns it.
  if (const auto bad = TTabDialogHandler::Check(Fields())) {
    TPrompter::Warn(this, *bad);
    return;
  }
  accept();
}

}  // namespace scr
