/*
 * Lays out the bookmark dialog: a name row with a 选择 button whose drop-down is the pick list, a
 * group row with the group tree and 添加分组, and a bottom row with 删除此书签 and the OK/Cancel box. The
 * two extra buttons only re-emit as signals, so whatever is connected to them does the work.
 * Choosing a pick-list entry remembers that bookmark and writes its name into the box.
 * PickedBookmark trusts the remembered bookmark only while the box still shows exactly that name.
 */
#include "workbench/ui/BookMarkDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "workbench/core/DesktopFace.h"
#include "workbench/ui/GroupTreeBox.h"

namespace scr {

TBookMarkDialog::TBookMarkDialog(TDesktopFace& face, QWidget* parent)
    : QDialog(parent), face_(face) {
  setWindowTitle("书签对话框");
  name_ = new QLineEdit(this);
  name_->setObjectName("txtBookmarkName");
  pickList_ = new QMenu(this);
  pickList_->setObjectName("pmBookmarks");
  select_ = new QToolButton(this);
  select_->setObjectName("btnSelect");
  select_->setText("选择");
  select_->setMenu(pickList_);
  // InstantPopup opens the pick list on any click of the button, not only on an arrow part.
  select_->setPopupMode(QToolButton::InstantPopup);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(name_);
  nameRow->addWidget(select_);

  group_ = new TGroupTreeBox(this);
  group_->setObjectName("EditGroup");
  addGroup_ = new QPushButton("添加分组", this);
  addGroup_->setObjectName("btnAddGroup");
  auto* groupRow = new QHBoxLayout;
  // Stretch factor 1 gives the group box the spare width while 添加分组 keeps its own size.
  groupRow->addWidget(group_, 1);
  groupRow->addWidget(addGroup_);

  auto* form = new QFormLayout;
  form->addRow("书签名称", nameRow);
  form->addRow("分组", groupRow);

  delete_ = new QPushButton("删除此书签(&R)", this);
  delete_->setObjectName("btnDelete");
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("确定(&O)", QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOk");
  ok->setDefault(true);
  buttons->addButton("取消(&C)", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(delete_);
  bottom->addStretch();
  bottom->addWidget(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(bottom);
  resize(400, 140);

  connect(buttons, &QDialogButtonBox::accepted, this, &TBookMarkDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(addGroup_, &QPushButton::clicked, this, &TBookMarkDialog::AddGroupClicked);
  connect(delete_, &QPushButton::clicked, this, &TBookMarkDialog::DeleteClicked);
  // A right-click anywhere on the dialog pops up the same pick list at the cursor, mapped from
  // dialog to screen coordinates.
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pickList_->popup(mapToGlobal(at)); });
}

void TBookMarkDialog::SetPickList(const std::vector<TBookMarkPtr>& bookmarks) {
  pickList_->clear();
  // Forgetting the earlier pick on every refill means a bookmark that has dropped out of the list
  // is no longer returned by PickedBookmark.
  picked_.reset();
  for (const auto& bookmark : bookmarks) {
    QAction* item = pickList_->addAction(QString::fromStdString(bookmark->name));
    // The lambda holds its own shared pointer copy, so the bookmark stays alive as long as the
    // menu entry does.
    connect(item, &QAction::triggered, this, [this, bookmark] {
      picked_ = bookmark;
      name_->setText(QString::fromStdString(bookmark->name));
    });
  }
}

TBookMarkPtr TBookMarkDialog::PickedBookmark() const {
  // Example: pick 月报, then edit the box to 月报2; the names differ, so nullptr is returned and the
  // caller looks 月报2 up by name.
  if (picked_ && name_->text() == QString::fromStdString(picked_->name)) return picked_;
  return nullptr;
}

void TBookMarkDialog::accept() {
  // The name is not trimmed here, so a name made only of spaces is accepted.
  if (name_->text().isEmpty()) {
    face_.ShowMessage("请输入书签的名称!", TMessageKind::Warning);
    name_->setFocus();
    return;
  }
  QDialog::accept();
}

}  // namespace scr
