/*
 * Edits one report summary in a reused dialog: Fill copies a TReportSumInfo into the fields and
 * TakeOver writes them back. OK passes through BtnOkClick, which hands refusals to refuse_ and
 * keeps the dialog open until a field name and a kind are given.
 */
#include "workbench/ui/ReportSumDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "workbench/core/ReportCaptions.h"
#include "workbench/reports/ReportSumInfo.h"

namespace scr {

TReportSumDialog::TReportSumDialog(std::function<void(const QString&)> refuse, QWidget* parent)
    : QDialog(parent),
      refuse_(std::move(refuse)),
      edtField_(new QLineEdit(this)),
      cmbKind_(new QComboBox(this)),
      edtFormat_(new QLineEdit(this)),
      edtCaption_(new QLineEdit(this)),
      edtNote_(new QLineEdit(this)),
      cmbRole_(new QComboBox(this)) {
  setObjectName(QStringLiteral("ReportSumDialog"));
  setWindowTitle(QStringLiteral("字段汇总定义对话框"));
  edtField_->setObjectName(QStringLiteral("edtField"));
  cmbKind_->setObjectName(QStringLiteral("cmbSumKind"));
  cmbRole_->setObjectName(QStringLiteral("cmbChartRole"));
  // Fill and TakeOver treat sumtype and chartpos as indices into these two lists, so the order of
  // each list is the stored encoding.
  cmbKind_->addItems(TReportCaptions::SumKinds());
  cmbRole_->addItems(TReportCaptions::ChartRoles());
  cmbRole_->setCurrentIndex(0);
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("字段名称"), edtField_);
  form->addRow(QStringLiteral("汇总类别"), cmbKind_);
  form->addRow(QStringLiteral("显示格式"), edtFormat_);
  form->addRow(QStringLiteral("前置提示"), edtCaption_);
  form->addRow(QStringLiteral("说明"), edtNote_);
  form->addRow(QStringLiteral("坐标选择"), cmbRole_);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole)
      ->setObjectName(QStringLiteral("btnOk"));
  buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &TReportSumDialog::BtnOkClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
  setMinimumWidth(320);
}

// The chart role is left untouched, so a new summary keeps the role of the one edited before it.
void TReportSumDialog::ResetForNew() {
  edtField_->clear();
  edtFormat_->clear();
  edtCaption_->clear();
  edtNote_->clear();
  cmbKind_->setCurrentIndex(0);  // the empty entry
}

void TReportSumDialog::Fill(const TReportSumInfo& s) {
  edtField_->setText(QString::fromStdString(s.fieldname));
  // A sumtype outside the list leaves no kind selected, which BtnOkClick refuses; a chartpos
  // outside the list falls back to the first role.
  cmbKind_->setCurrentIndex(s.sumtype >= 0 && s.sumtype < cmbKind_->count() ? s.sumtype : -1);
  edtFormat_->setText(QString::fromStdString(s.dispformat));
  edtCaption_->setText(QString::fromStdString(s.caption));
  edtNote_->setText(QString::fromStdString(s.note));
  cmbRole_->setCurrentIndex(s.chartpos >= 0 && s.chartpos < cmbRole_->count() ? s.chartpos : 0);
}

void TReportSumDialog::TakeOver(TReportSumInfo& s) const {
  s.fieldname = edtField_->text().toStdString();
  s.sumtype = cmbKind_->currentIndex();
  s.dispformat = edtFormat_->text().toStdString();
  s.caption = edtCaption_->text().toStdString();
  s.note = edtNote_->text().toStdString();
  // chartpos is never negative: when no role is selected, 0 is stored.
  s.chartpos = std::max(cmbRole_->currentIndex(), 0);
}

void TReportSumDialog::BtnOkClick() {
  // An empty field name is refused and the dialog stays open.
  if (edtField_->text().isEmpty()) {
    refuse_(QStringLiteral("字段不能为空!"));
    return;
  }
  // The empty entry is a kind (a summary that only marks a chart's label column).
  if (cmbKind_->currentIndex() < 0) {
    refuse_(QStringLiteral("请选择具体的汇总类别!"));
    return;
  }
  accept();
}

}  // namespace scr
