/*
 * Builds the group dialog from a name box and a group tree box, and checks the name when 确定 is
 * pressed. The caller reads the name and the chosen parent group through the accessors after exec.
 */
#include "workbench/ui/BookGroupDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "workbench/core/DesktopFace.h"
#include "workbench/ui/GroupTreeBox.h"

namespace scr {

TBookGroupDialog::TBookGroupDialog(TDesktopFace& face, QWidget* parent)
    : QDialog(parent), face_(face) {
  setWindowTitle("标签分组对话框");
  name_ = new QLineEdit(this);
  name_->setObjectName("txtGroupName");
  group_ = new TGroupTreeBox(this);
  group_->setObjectName("EditGroup");
  auto* form = new QFormLayout;
  form->addRow("标签组名称", name_);
  form->addRow("上级分组", group_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("确定(&O)", QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOk");
  ok->setDefault(true);
  buttons->addButton("取消(&C)", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &TBookGroupDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  resize(320, 120);
}

void TBookGroupDialog::accept() {
  // The checks run on the trimmed text, so a name of only spaces counts as empty.
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    face_.ShowMessage("分组名称不能为空!", TMessageKind::Warning);
    name_->setFocus();
    return;
  }
  // On either refusal the warning goes through the desktop face and focus returns to the name box,
  // so the dialog stays open for a correction.
  if (name.contains('"')) {
    face_.ShowMessage("分组名称不能包含双引号!", TMessageKind::Warning);
    name_->setFocus();
    return;
  }
  // Only a name passing both checks closes the dialog as Accepted.
  QDialog::accept();
}

}  // namespace scr
