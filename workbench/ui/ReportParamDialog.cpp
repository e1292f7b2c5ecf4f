/*
 * Edits one report condition in a reused dialog: Fill copies a TReportDetail into the widgets, the
 * user edits them, and TakeOver writes the widgets back into a TReportDetail, with ResetForNew
 * preparing them for a new condition. OK goes through BtnOkClick, which passes a refusal text to
 * the refuse_ callback and keeps the dialog open until a name is given and a control kind is
 * selected. The value list is a two-column table that TakeOver joins into the keyvalues string and
 * Fill reads back through ParseKeyValues. The selection statement passes through MemoToEditor and
 * MemoFromEditor.
 */
#include "workbench/ui/ReportParamDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "workbench/core/ReportCaptions.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/ui/MemoText.h"

namespace scr {
namespace {
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}
std::string S(const QString& text) {
  return text.toStdString();
}
}  // namespace

// Size boxes run from 0 to 1000 in steps of 5 and start at 40; each is parented to the dialog,
// which therefore owns it.
QSpinBox* TReportParamDialog::SizeBox() {
  auto* box = new QSpinBox(this);
  box->setRange(0, 1000);
  box->setSingleStep(5);
  box->setValue(40);
  return box;
}

// Position boxes allow negative offsets, from -10000 to 10000, and keep the spin box's default
// start of 0.
QSpinBox* TReportParamDialog::PositionBox() {
  auto* box = new QSpinBox(this);
  box->setRange(-10000, 10000);
  return box;
}

// The initializer list creates the members in declaration order, each with the dialog as parent;
// SizeBox and PositionBox can already be called here because the QDialog base exists by then.
TReportParamDialog::TReportParamDialog(std::function<void(const QString&)> refuse, QWidget* parent)
    : QDialog(parent),
      refuse_(std::move(refuse)),
      edtName_(new QLineEdit(this)),
      cmbOperator_(new QComboBox(this)),
      edtDefault_(new QLineEdit(this)),
      cmbKind_(new QComboBox(this)),
      edtVariant_(new QLineEdit(this)),
      edtValField_(new QLineEdit(this)),
      edtYes_(new QLineEdit(QStringLiteral("是"), this)),
      edtNo_(new QLineEdit(QStringLiteral("否"), this)),
      values_(new QTableWidget(kValueRows, 2, this)),
      edtCapField_(new QLineEdit(this)),
      edtBaseType_(new QLineEdit(this)),
      edtSelect_(new QPlainTextEdit(this)),
      edtNote_(new QLineEdit(this)),
      chkCapVisible_(new QCheckBox(QStringLiteral("显示字段提示"), this)),
      chkTipVisible_(new QCheckBox(QStringLiteral("显示字段说明"), this)),
      ctrlLeft_(PositionBox()),
      ctrlTop_(PositionBox()),
      ctrlWidth_(SizeBox()),
      ctrlHeight_(SizeBox()),
      lblLeft_(PositionBox()),
      lblTop_(PositionBox()),
      lblWidth_(SizeBox()),
      lblHeight_(SizeBox()),
      tipLeft_(PositionBox()),
      tipTop_(PositionBox()),
      tipWidth_(SizeBox()),
      tipHeight_(SizeBox()),
      chkAllowNull_(new QCheckBox(QStringLiteral("字段值可以为空"), this)),
      chkAutoClear_(new QCheckBox(QStringLiteral("自动清空数据"), this)) {
  // Object names let the dialog and its main fields be looked up by name with findChild.
  setObjectName(QStringLiteral("ReportParamDialog"));
  setWindowTitle(QStringLiteral("报表参数定义"));
  edtName_->setObjectName(QStringLiteral("edtParaName"));
  cmbKind_->setObjectName(QStringLiteral("cmbKind"));
  edtVariant_->setObjectName(QStringLiteral("edtVariant"));
  edtDefault_->setObjectName(QStringLiteral("edtDefault"));
  edtSelect_->setObjectName(QStringLiteral("edtSelect"));
  values_->setObjectName(QStringLiteral("valueList"));
  edtNote_->setObjectName(QStringLiteral("edtParamNote"));
  // The operator and kind lists are filled before any Fill, because Fill and TakeOver map between
  // stored values and these item indices.
  cmbOperator_->addItems(TReportCaptions::Operators());
  cmbKind_->addItems(TReportCaptions::KindNames(false));
  values_->setHorizontalHeaderLabels({QStringLiteral("值"), QStringLiteral("提示")});
  values_->horizontalHeader()->setStretchLastSection(true);
  values_->verticalHeader()->setDefaultSectionSize(20);
  chkCapVisible_->setChecked(true);
  chkTipVisible_->setChecked(true);
  edtSelect_->setFixedHeight(70);

  auto* grid = new QGridLayout;
  int row = 0;
  // pair puts a caption and its field side by side on the current row, with the caption in grid
  // column 2*column and the field in 2*column+1, so column 1 uses grid columns 2 and 3.
  const auto pair = [&](const QString& caption, QWidget* field, int column) {
    grid->addWidget(new QLabel(caption, this), row, column * 2);
    grid->addWidget(field, row, column * 2 + 1);
  };
  pair(QStringLiteral("参数名称"), edtName_, 0);
  pair(QStringLiteral("操作符"), cmbOperator_, 1);
  ++row;
  pair(QStringLiteral("默认值"), edtDefault_, 0);
  pair(QStringLiteral("控件类型"), cmbKind_, 1);
  ++row;
  pair(QStringLiteral("值变量"), edtVariant_, 0);
  pair(QStringLiteral("值字段"), edtValField_, 1);
  ++row;
  pair(QStringLiteral("检查框\"是\"取值"), edtYes_, 0);
  pair(QStringLiteral("检查框\"否\"取值"), edtNo_, 1);
  ++row;
  pair(QStringLiteral("提示字段"), edtCapField_, 0);
  pair(QStringLiteral("基础信息类别"), edtBaseType_, 1);
  ++row;
  grid->addWidget(new QLabel(QStringLiteral("值选择语句"), this), row, 0);
  // The statement editor spans grid columns 1 to 3, and row++ moves the 说明 pair onto the next row.
  grid->addWidget(edtSelect_, row++, 1, 1, 3);
  pair(QStringLiteral("说明"), edtNote_, 0);
  ++row;
  // The check boxes sit in field columns 1 and 3, under the fields of the pairs above.
  grid->addWidget(chkCapVisible_, row, 1);
  grid->addWidget(chkTipVisible_, row, 3);
  ++row;
  // four lays out one group of left, top, width and height boxes as two rows of two pairs, and
  // leaves row on the row after them.
  const auto four = [&](const QStringList& captions, QSpinBox* a, QSpinBox* b, QSpinBox* c,
                        QSpinBox* d) {
    pair(captions[0], a, 0);
    pair(captions[1], b, 1);
    ++row;
    pair(captions[2], c, 0);
    pair(captions[3], d, 1);
    ++row;
  };
  four({QStringLiteral("控件左部位置"), QStringLiteral("控件顶部位置"), QStringLiteral("控件宽度"),
        QStringLiteral("控件高度")},
       ctrlLeft_, ctrlTop_, ctrlWidth_, ctrlHeight_);
  four({QStringLiteral("标签左部位置"), QStringLiteral("标签顶部位置"), QStringLiteral("标签宽度"),
        QStringLiteral("标签高度")},
       lblLeft_, lblTop_, lblWidth_, lblHeight_);
  four({QStringLiteral("提示左部位置"), QStringLiteral("提示顶部位置"), QStringLiteral("提示宽度"),
        QStringLiteral("提示高度")},
       tipLeft_, tipTop_, tipWidth_, tipHeight_);
  grid->addWidget(chkAllowNull_, row, 1);
  grid->addWidget(chkAutoClear_, row, 3);

  auto* valueSide = new QVBoxLayout;
  valueSide->addWidget(new QLabel(QStringLiteral("点选框值列表"), this));
  valueSide->addWidget(values_, 1);
  auto* warning = new QLabel(QStringLiteral("注意：值定义中不能出现等号 '=' 字符"), this);
  QPalette red = warning->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  warning->setPalette(red);
  valueSide->addWidget(warning);

  auto* body = new QHBoxLayout;
  // The form gets three fifths of the width and the value list two fifths.
  body->addLayout(grid, 3);
  body->addLayout(valueSide, 2);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole)
      ->setObjectName(QStringLiteral("btnOk"));
  buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
  // OK goes to BtnOkClick rather than accept, so a refused entry leaves the dialog open.
  connect(buttons, &QDialogButtonBox::accepted, this, &TReportParamDialog::BtnOkClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addWidget(buttons);
}

void TReportParamDialog::ResetForNew() {
  // A new condition starts clean: nothing of the condition edited before stays.
  Fill(TReportDetail());
  // Whatever Fill chose for the empty detail, the operator and kind are set to their first entries
  // and the control width to 120.
  cmbOperator_->setCurrentIndex(0);
  cmbKind_->setCurrentIndex(0);
  ctrlWidth_->setValue(120);
}

void TReportParamDialog::Fill(const TReportDetail& c) {
  edtName_->setText(Q(c.paraname));
  cmbOperator_->setCurrentText(TReportCaptions::At(TReportCaptions::Operators(), c.operation));
  edtDefault_->setText(Q(c.paravalue));
  // A kind outside 0..9 leaves the kind box with no selection (index -1), which BtnOkClick refuses
  // until a kind is picked.
  cmbKind_->setCurrentIndex(c.Kind() >= 0 && c.Kind() <= 9 ? c.Kind() : -1);
  edtVariant_->setText(Q(c.sqlvariant));
  edtValField_->setText(Q(c.valfield));
  edtYes_->setText(Q(c.yesvalue));
  edtNo_->setText(Q(c.novalue));
  // Cells are cleared but rows are kept, and the parse works on a copy because c is const.
  values_->clearContents();
  TReportDetail parsed = c;
  parsed.ParseKeyValues();
  // The table grows to hold every pair but never shrinks, so rows added for a long list stay on,
  // empty, for later conditions.
  if (values_->rowCount() < parsed.valuePairs.Count())
    values_->setRowCount(parsed.valuePairs.Count());
  for (int i = 0; i < parsed.valuePairs.Count(); ++i) {
    values_->setItem(i, 0, new QTableWidgetItem(Q(parsed.valuePairs.First(i))));
    values_->setItem(i, 1, new QTableWidgetItem(Q(parsed.valuePairs.Second(i))));
  }
  edtCapField_->setText(Q(c.capfield));
  edtBaseType_->setText(Q(c.basetype));
  edtSelect_->setPlainText(MemoToEditor(c.advalueid));
  edtNote_->setText(Q(c.note));
  chkCapVisible_->setChecked(c.capvisible);
  chkTipVisible_->setChecked(c.tipvisible);
  ctrlLeft_->setValue(c.ctrlleft);
  ctrlTop_->setValue(c.ctrltop);
  ctrlWidth_->setValue(c.controlwidth);
  ctrlHeight_->setValue(c.controlheight);
  lblLeft_->setValue(c.labelleft);
  lblTop_->setValue(c.labeltop);
  lblWidth_->setValue(c.lblwidth);
  lblHeight_->setValue(c.lblheight);
  tipLeft_->setValue(c.tipleft);
  tipTop_->setValue(c.tiptop);
  tipWidth_->setValue(c.tipwidth);
  tipHeight_->setValue(c.tipheight);
  chkAllowNull_->setChecked(c.allownull);
  chkAutoClear_->setChecked(c.autocleardata);
}

void TReportParamDialog::TakeOver(TReportDetail& c) const {
  c.paraname = S(edtName_->text());
  // When no operator is selected, the value is stored as "0", the first operator.
  c.operation = std::to_string(std::max(cmbOperator_->currentIndex(), 0));
  c.paravalue = S(edtDefault_->text());
  // The kind index is stored as text as it stands; BtnOkClick does not accept while it is -1.
  c.controltype = std::to_string(cmbKind_->currentIndex());
  c.sqlvariant = S(edtVariant_->text());
  c.valfield = S(edtValField_->text());
  c.yesvalue = S(edtYes_->text());
  c.novalue = S(edtNo_->text());
  // keyvalues is built from value@tip entries joined by ~, skipping rows whose value cell is
  // missing or empty; rows (A, 甲), (empty, x) and (B, no cell) give "A@甲~B@".
  std::string keyvalues;
  for (int row = 0; row < values_->rowCount(); ++row) {
    const QTableWidgetItem* value = values_->item(row, 0);
    if (value == nullptr || value->text().isEmpty()) continue;
    const QTableWidgetItem* tip = values_->item(row, 1);
    if (!keyvalues.empty()) keyvalues += "~";
    keyvalues += S(value->text()) + "@" + (tip != nullptr ? S(tip->text()) : std::string());
  }
  c.keyvalues = keyvalues;
  c.capfield = S(edtCapField_->text());
  c.basetype = S(edtBaseType_->text());
  c.advalueid = MemoFromEditor(edtSelect_->toPlainText());
  c.note = S(edtNote_->text());
  c.capvisible = chkCapVisible_->isChecked();
  c.tipvisible = chkTipVisible_->isChecked();
  c.ctrlleft = ctrlLeft_->value();
  c.ctrltop = ctrlTop_->value();
  c.controlwidth = ctrlWidth_->value();
  c.controlheight = ctrlHeight_->value();
  c.labelleft = lblLeft_->value();
  c.labeltop = lblTop_->value();
  c.lblwidth = lblWidth_->value();
  c.lblheight = lblHeight_->value();
  c.tipleft = tipLeft_->value();
  c.tiptop = tipTop_->value();
  c.tipwidth = tipWidth_->value();
  c.tipheight = tipHeight_->value();
  c.allownull = chkAllowNull_->isChecked();
  c.autocleardata = chkAutoClear_->isChecked();
}

void TReportParamDialog::BtnOkClick() {
  // Each refusal goes to refuse_ and returns without accept, so the entry can be corrected in the
  // still-open dialog.
  if (edtName_->text().isEmpty()) {
    refuse_(QStringLiteral("参数名称不能为空!"));
    return;
  }
  if (cmbKind_->currentIndex() < 0) {
    refuse_(QStringLiteral("请选择具体的控件类别!"));
    return;
  }
  accept();
}

}  // namespace scr
