/*
 * The report-group dialog: the constructor lays out a name box, a hidden id box, a tree of parent
 * groups and OK/Cancel. PrepareNew or PrepareChange must be called before showing it, because only
 * they fill the tree through TGroupTree::Fill and set the id. OK goes through BtnOkClick, which
 * passes any refusal text to refuse_ and leaves the dialog open. Name, Id and Parent are read back
 * after it is accepted.
 */
#include "workbench/ui/ReportGroupDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "workbench/reports/ReportDefineCollection.h"
#include "workbench/ui/GroupTree.h"

namespace scr {

// reports_ is held by reference, so the collection must outlive the dialog. The child widgets are
// parented to the dialog, so Qt deletes them with it.
TReportGroupDialog::TReportGroupDialog(const TReportDefineCollection& reports,
                                       std::function<void(const QString&)> refuse, QWidget* parent)
    : QDialog(parent),
      reports_(reports),
      refuse_(std::move(refuse)),
      edtName_(new QLineEdit(this)),
      edtId_(new QLineEdit(this)),
      parents_(new QTreeWidget(this)) {
  setObjectName(QStringLiteral("ReportGroupDialog"));
  setWindowTitle(QStringLiteral("新增分组"));
  edtName_->setObjectName(QStringLiteral("edtGroupName"));
  edtId_->setObjectName(QStringLiteral("edtGroupId"));
  // The id box is never shown. It only carries the id that Id() returns and that CanBeParent
  // checks.
  edtId_->hide();
  parents_->setObjectName(QStringLiteral("parentTree"));
  parents_->setHeaderHidden(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("请输入报表分组名称"), this));
  layout->addWidget(edtName_);
  layout->addWidget(edtId_);
  layout->addWidget(new QLabel(QStringLiteral("父级分组"), this));
  layout->addWidget(parents_, 1);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole)
      ->setObjectName(QStringLiteral("btnOk"));
  buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
  // OK is routed to BtnOkClick rather than to accept, so a refused value keeps the dialog open.
  connect(buttons, &QDialogButtonBox::accepted, this, &TReportGroupDialog::BtnOkClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(320, 360);
}

void TReportGroupDialog::PrepareNew() {
  edtName_->clear();
  // A fresh id is asked of the collection on every PrepareNew call.
  edtId_->setText(QString::fromStdString(reports_.NewGroupId()));
  parents_->clear();
  TGroupTree::Fill(reports_, parents_, nullptr);
  parents_->expandAll();
  // With no current item, Parent() gives nothing until the person clicks a group.
  parents_->setCurrentItem(nullptr);
}

void TReportGroupDialog::PrepareChange(const std::string& cateid, const std::string& name,
                                       const std::string& parentid) {
  edtName_->setText(QString::fromStdString(name));
  edtId_->setText(QString::fromStdString(cateid));
  parents_->clear();
  TGroupTree::Fill(reports_, parents_, nullptr);
  parents_->expandAll();
  parents_->setCurrentItem(nullptr);
  // Every item is checked, and one whose group id equals parentid becomes current. When none
  // matches, no parent stays chosen.
  for (QTreeWidgetItemIterator it(parents_); *it != nullptr; ++it) {
    if ((*it)->data(0, TGroupTree::kGroupIdRole).toString().toStdString() == parentid)
      parents_->setCurrentItem(*it);
  }
}

std::string TReportGroupDialog::Name() const {
  return edtName_->text().toStdString();
}
std::string TReportGroupDialog::Id() const {
  return edtId_->text().toStdString();
}

std::optional<std::string> TReportGroupDialog::Parent() const {
  const QTreeWidgetItem* item = parents_->currentItem();
  if (item == nullptr) return std::nullopt;
  return item->data(0, TGroupTree::kGroupIdRole).toString().toStdString();
}

void TReportGroupDialog::BtnOkClick() {
  if (edtName_->text().isEmpty()) {
    refuse_(QStringLiteral("请输入报表分组的名称!"));
    return;
  }
  const std::optional<std::string> parent = Parent();
  // The check is made only when a parent is chosen. With none, the group is top-level and passes.
  if (parent && !reports_.CanBeParent(Id(), *parent)) {
    refuse_(QStringLiteral("不能选择本分组或其下级分组作为父级分组!"));
    return;
  }
  accept();
}

}  // namespace scr
