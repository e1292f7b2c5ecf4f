/*
 * Edits one report relation: a target report code, a note and a three-column mapping grid whose
 * last column holds a combo box of relation types. Fill copies a TReportRelation into the widgets.
 * TakeOver copies the widgets back into one. BtnOkClick validates the input and either accepts or
 * passes a message to the refuse callback, which leaves the dialog open.
 */
#include "workbench/ui/RelationDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "workbench/reports/ReportRelation.h"

namespace scr {
namespace {
// The grid column whose cells hold a QComboBox rather than a text item; Fill and TakeOver cast
// that cell widget directly.
constexpr int kTypeColumn = 2;
}

TRelationDialog::TRelationDialog(std::function<void(const QString&)> refuse, QWidget* parent)
    : QDialog(parent),
      refuse_(std::move(refuse)),
      edtReport_(new QLineEdit(this)),
      edtNote_(new QLineEdit(this)),
      grid_(new QTableWidget(kRows, 3, this)) {
  setObjectName(QStringLiteral("RelationDialog"));
  setWindowTitle(QStringLiteral("关联定义"));
  edtReport_->setObjectName(QStringLiteral("edtReportCode"));
  grid_->setObjectName(QStringLiteral("mappingGrid"));
  grid_->setHorizontalHeaderLabels(
      {QStringLiteral("主字段/主参数"), QStringLiteral("关联参数"), QStringLiteral("关联方式")});
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->verticalHeader()->setDefaultSectionSize(22);
  ResetRows(kRows);
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("关联报表编码"), edtReport_);
  form->addRow(QStringLiteral("备注"), edtNote_);
  form->addRow(grid_);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole)
      ->setObjectName(QStringLiteral("btnOk"));
  buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &TRelationDialog::BtnOkClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  resize(460, 380);
}

void TRelationDialog::ResetRows(int count) {
  grid_->clearContents();
  grid_->setRowCount(count);
  for (int row = 0; row < count; ++row) {
    // Every row gets a new combo box, which shows the first type until Fill picks another.
    auto* type = new QComboBox(grid_);
    type->addItems({QString::fromUtf8(kFieldRelation), QString::fromUtf8(kParamRelation)});
    grid_->setCellWidget(row, kTypeColumn, type);
  }
}

QString TRelationDialog::Cell(int row, int column) const {
  const QTableWidgetItem* item = grid_->item(row, column);
  // A cell never typed into has no item and reads as an empty string, which TakeOver and
  // BtnOkClick treat as unset.
  return item != nullptr ? item->text() : QString();
}

void TRelationDialog::Fill(const TReportRelation& relation) {
  edtReport_->setText(QString::fromStdString(relation.reporid));
  edtNote_->setText(QString::fromStdString(relation.note));
  // At least kRows rows are kept, so a short relation still shows nine lines; a relation with 12
  // mappings gets 12 rows.
  ResetRows(std::max(kRows, relation.fields.Count()));
  int row = 0;
  for (const TReportRelaField& field : relation.fields) {
    grid_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(field.fieldname)));
    grid_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(field.paramname)));
    // For a non-editable combo, setCurrentText leaves the first type selected when relatype
    // matches neither entry.
    qobject_cast<QComboBox*>(grid_->cellWidget(row, kTypeColumn))
        ->setCurrentText(QString::fromStdString(field.relatype));
    ++row;
  }
}

void TRelationDialog::TakeOver(TReportRelation& relation) const {
  relation.reporid = edtReport_->text().toStdString();
  relation.note = edtNote_->text().toStdString();
  relation.fields.Clear();
  // Reading stops at the first row with an empty first column, so if rows 0 and 2 are filled only
  // row 0 is taken.
  for (int row = 0; row < grid_->rowCount() && !Cell(row, 0).isEmpty(); ++row) {
    TReportRelaField field;
    field.fieldname = Cell(row, 0).toStdString();
    field.paramname = Cell(row, 1).toStdString();
    field.relatype =
        qobject_cast<QComboBox*>(grid_->cellWidget(row, kTypeColumn))->currentText().toStdString();
    relation.fields.Add(field);
  }
}

void TRelationDialog::BtnOkClick() {
  if (edtReport_->text().isEmpty()) {
    refuse_(QStringLiteral("关联报表编码不能为空!"));
    return;
  }
  // Every row is checked, including those below a gap; a row with only one of its two columns
  // filled refuses the whole dialog.
  for (int row = 0; row < grid_->rowCount(); ++row) {
    const bool first = !Cell(row, 0).isEmpty(), second = !Cell(row, 1).isEmpty();
    if (!first && second) {
      refuse_(QStringLiteral("关联字段不能为空!"));
      return;
    }
    if (first && !second) {
      refuse_(QStringLiteral("关联参数不能为空!"));
      return;
    }
  }
  accept();
}

}  // namespace scr
