/*
 * Builds the field display dialog and moves values between it and a TReportDefine. Open fills one
 * grid row per column name. Each row's width, shown flag, footer kind, title and tip come from the
 * matching field setting when there is one, and from defaults when there is not. TakeOver writes
 * every row back, adding a field setting for any name not yet present, and then copies the
 * grid-wide controls. Edit runs the two around a modal exec, so values are taken over only when
 * the dialog is confirmed.
 */
#include "workbench/ui/FieldSetDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "workbench/ui/ColorButton.h"
#include "workbench/ui/GridColor.h"

namespace scr {

namespace {

// Used when nothing else sets a value: the width applies to a column with no field setting, and
// the heights and font size fill the controls before FillOptions runs.
constexpr int kDefaultWidth = 60;
constexpr int kDefaultHeight = 22;
constexpr int kDefaultFontSize = 8;
// Preselected in both font groups; FillOptions replaces it whenever settings are applied.
const char* const kDefaultFont = "宋体";

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Every box made here has a range starting at 0. The range is set before the value, so a start
// value above the maximum is clamped.
QSpinBox* SpinBox(const char* name, int maximum, int value, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  box->setRange(0, maximum);
  box->setValue(value);
  return box;
}

QCheckBox* CheckBox(const char* name, const QString& text, bool checked, QWidget* parent) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(name);
  box->setChecked(checked);
  return box;
}

// Passing false removes only the editable flag, so the item stays selectable and enabled.
QTableWidgetItem* Item(const QString& text, bool editable = true) {
  auto* item = new QTableWidgetItem(text);
  if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

}  // namespace

// The static list is built once, and its order fixes the kind numbers: a name's index is the value
// stored in sumtype.
const QStringList& TFieldSetDialog::KindNames() {
  static const QStringList names = {"无定义", "计数", "求和", "平均值", "文本"};
  return names;
}

// Text that is not in the list maps to 0 rather than -1. For example, the third name gives 2.
int TFieldSetDialog::KindOfName(const QString& name) {
  const qsizetype index = KindNames().indexOf(name);
  return index < 0 ? 0 : static_cast<int>(index);
}

// Both font groups are built here, and each control's object name is the group's name plus a
// suffix; for example, "grpTitleFont" gives "grpTitleFontSize". FillOptions and TakeOver treat the
// four style entries as indexes 0 to 3, in the order they are added.
QWidget* TFieldSetDialog::MakeFontGroup(const char* name, const QString& title,
                                        FontControls& controls) {
  auto* group = new QGroupBox(title, this);
  group->setObjectName(name);
  const QString prefix = QString::fromLatin1(name);
  controls.name = new QComboBox(group);
  controls.name->setObjectName(prefix + "Name");
  controls.name->setEditable(true);
  controls.name->addItems(QFontDatabase::families());
  controls.name->setCurrentText(kDefaultFont);
  // The empty object name is replaced on the next line with the prefixed one.
  controls.size = SpinBox("", 72, kDefaultFontSize, group);
  controls.size->setObjectName(prefix + "Size");
  controls.color = new TColorButton(TGridColor::kWindowText, group);
  controls.color->setObjectName(prefix + "Color");
  controls.style = new QComboBox(group);
  controls.style->setObjectName(prefix + "Style");
  controls.style->addItems({"常规", "斜体", "粗体", "粗斜体"});
  auto* form = new QFormLayout(group);
  form->addRow("字体", controls.name);
  form->addRow("大小", controls.size);
  form->addRow("颜色", controls.color);
  form->addRow("风格", controls.style);
  return group;
}

TFieldSetDialog::TFieldSetDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("字段显示设置");
  // The grid starts with no rows, and Open sizes it. Cells are addressed through the Column enum,
  // so the header order must match kName to kTip.
  grid_ = new QTableWidget(0, 6, this);
  grid_->setObjectName("GridFields");
  grid_->setHorizontalHeaderLabels(
      {"字段名称", "显示宽度", "是否可见", "汇总类型", "标题", "提示文本"});
  grid_->verticalHeader()->setDefaultSectionSize(24);
  grid_->horizontalHeader()->setStretchLastSection(true);
  // The check box writes "Y" or "N" into the cell.
  connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Only the shown column is handled. The text comparison stops the recursion: setText raises
    // itemChanged again, the texts then match, and the handler returns.
    if (item->column() != kVisible) return;
    const QString text = item->checkState() == Qt::Checked ? "Y" : "N";
    if (item->text() != text) item->setText(text);
  });

  fixCols_ = SpinBox("spnFixCols", 99, 0, this);
  autoSort_ = CheckBox("chkAutoSort", "点击标题排序", true, this);
  QCheckBox* optimize = CheckBox("chkOptimizeWidth", "自动优化列宽", true, this);
  optimize->setEnabled(false);
  QCheckBox* customTitle = CheckBox("chkCustomTitle", "自定义标题", false, this);
  customTitle->setEnabled(false);
  autoFit_ = CheckBox("chkAutoFit", "自动调整列宽", false, this);
  showRecNo_ = CheckBox("chkShowRecNo", "显示序号", false, this);

  auto* titleGroup = new QGroupBox("表格标题设置", this);
  titleGroup->setObjectName("grpTitle");
  titleHeight_ = SpinBox("spnTitleHeight", 200, kDefaultHeight, titleGroup);
  (new QFormLayout(titleGroup))->addRow("高度", titleHeight_);

  auto* gridGroup = new QGroupBox("表格区域设置", this);
  gridGroup->setObjectName("grpGrid");
  gridHeight_ = SpinBox("spnGridHeight", 200, kDefaultHeight, gridGroup);
  gridColor_ = new TColorButton(TGridColor::kWindow, gridGroup);
  gridColor_->setObjectName("btnGridColor");
  auto* gridForm = new QFormLayout(gridGroup);
  gridForm->addRow("高度", gridHeight_);
  gridForm->addRow("颜色", gridColor_);

  // The footer colour button has no group of its own; it goes into the options form.
  footColor_ = new TColorButton(TGridColor::kButtonFace, this);
  footColor_->setObjectName("btnFootColor");

  auto* options = new QFormLayout;
  options->addRow("冻结列数", fixCols_);
  options->addRow(autoSort_);
  options->addRow(optimize);
  options->addRow(customTitle);
  options->addRow(autoFit_);
  options->addRow(showRecNo_);
  options->addRow("列脚", footColor_);

  auto* right = new QVBoxLayout;
  right->addLayout(options);
  right->addWidget(titleGroup);
  right->addWidget(MakeFontGroup("grpTitleFont", "表格标题字体设置", titleFont_));
  right->addWidget(gridGroup);
  right->addWidget(MakeFontGroup("grpGridFont", "表格区域字体设置", gridFont_));
  right->addStretch();

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("确定(&O)", QDialogButtonBox::AcceptRole);
  ok->setObjectName("btnOk");
  ok->setDefault(true);
  buttons->addButton("取消(&C)", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* body = new QHBoxLayout;
  body->addWidget(grid_, 1);
  body->addLayout(right);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addWidget(buttons);
  resize(900, 560);
}

// The kind column holds a combo box set as a cell widget rather than an item. qobject_cast gives
// null when the cell holds no combo box.
QComboBox* TFieldSetDialog::KindBox(int row) const {
  return qobject_cast<QComboBox*>(grid_->cellWidget(row, kKind));
}

// A style index outside 0 to 3 falls back to 0, so the style combo always has a selection. A font
// name missing from the family list still shows, because the name combo is editable.
void TFieldSetDialog::FillOptions(const TReportDefine& s) {
  fixCols_->setValue(s.fixcols);
  autoSort_->setChecked(s.autosort);
  autoFit_->setChecked(s.autofitwidth);
  showRecNo_->setChecked(s.showrecno);
  titleHeight_->setValue(s.titleheight);
  titleFont_.name->setCurrentText(Q(s.titlefontname));
  titleFont_.size->setValue(s.titlefontsize);
  titleFont_.color->SetValue(s.titlefontcolor);
  titleFont_.style->setCurrentIndex(
      s.titlefontstyle >= 0 && s.titlefontstyle <= 3 ? s.titlefontstyle : 0);
  gridHeight_->setValue(s.gridheight);
  gridColor_->SetValue(s.gridcolor);
  gridFont_.name->setCurrentText(Q(s.gridfontname));
  gridFont_.size->setValue(s.gridfontsize);
  gridFont_.color->SetValue(s.gridfontcolor);
  gridFont_.style->setCurrentIndex(s.gridfontstyle >= 0 && s.gridfontstyle <= 3 ? s.gridfontstyle
                                                                                : 0);
  footColor_->SetValue(s.footcolor);
}

void TFieldSetDialog::Open(const std::vector<std::string>& columns, const TReportDefine& settings) {
  // The grid-wide controls are refreshed only when the settings carry field settings.
  if (!settings.fieldSets.Empty()) FillOptions(settings);
  // Blocks itemChanged while rows are built, so the check state is set without going through the
  // Y/N handler; the text is set to match it directly.
  const QSignalBlocker blocker(grid_);
  grid_->clearContents();
  grid_->setRowCount(static_cast<int>(columns.size()));
  for (int row = 0; row < grid_->rowCount(); ++row) {
    const std::string& name = columns[static_cast<size_t>(row)];
    // Null for a column without a setting. That column then gets the default width, is shown, has
    // kind kFooterNone, takes its name as the caption and has an empty tip.
    const TReportFieldSet* field = settings.FindFieldSet(name);
    grid_->setItem(row, kName, Item(Q(name), false));
    auto* width = Item(QString());
    // Stored as an int under EditRole, so the default delegate edits it with a spin box and
    // TakeOver can read it with toInt.
    width->setData(Qt::EditRole, field ? field->dispwidth : kDefaultWidth);
    grid_->setItem(row, kWidth, width);
    const bool visible = !field || field->visible;
    // The text cannot be edited; only the check box changes it, and the itemChanged handler then
    // rewrites the text to match.
    auto* shown = Item(visible ? "Y" : "N", false);
    shown->setFlags(shown->flags() | Qt::ItemIsUserCheckable);
    shown->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
    grid_->setItem(row, kVisible, shown);
    auto* kind = new QComboBox;
    kind->addItems(KindNames());
    const int sumtype = field ? field->sumtype : kFooterNone;
    // Kinds outside the list show as the first name; for example, a sumtype of 7 shows index 0.
    kind->setCurrentIndex(sumtype >= 0 && sumtype < KindNames().size() ? sumtype : 0);
    grid_->setCellWidget(row, kKind, kind);
    // A missing or empty caption falls back to the column name.
    grid_->setItem(row, kCaption,
                   Item(field && !field->caption.empty() ? Q(field->caption) : Q(name)));
    grid_->setItem(row, kTip, Item(field ? Q(field->tiptext) : QString()));
  }
}

// Rows are matched to field settings by name. Settings for names that are not in the grid are left
// as they are. Every row must have been filled by Open, because the items and the kind combo are
// used without checks.
void TFieldSetDialog::TakeOver(TReportDefine& s) const {
  for (int row = 0; row < grid_->rowCount(); ++row) {
    const std::string name = grid_->item(row, kName)->text().toStdString();
    TReportFieldSet* field = s.FindFieldSet(name);
    if (!field) {
      field = &s.fieldSets.Add();
      field->fieldname = name;
    }
    field->dispwidth = grid_->item(row, kWidth)->data(Qt::EditRole).toInt();
    // Reads the text rather than the check state; the handler keeps the two in step.
    field->visible = grid_->item(row, kVisible)->text() == "Y";
    // The combo's shown name goes back through KindOfName to become a number.
    field->sumtype = KindOfName(KindBox(row)->currentText());
    field->caption = grid_->item(row, kCaption)->text().toStdString();
    field->tiptext = grid_->item(row, kTip)->text().toStdString();
  }
  s.fixcols = fixCols_->value();
  s.autosort = autoSort_->isChecked();
  s.autofitwidth = autoFit_->isChecked();
  s.showrecno = showRecNo_->isChecked();
  s.titleheight = titleHeight_->value();
  s.titlefontname = titleFont_.name->currentText().toStdString();
  s.titlefontsize = titleFont_.size->value();
  s.titlefontcolor = titleFont_.color->Value();
  s.titlefontstyle = titleFont_.style->currentIndex();
  s.gridheight = gridHeight_->value();
  s.gridcolor = gridColor_->Value();
  s.gridfontname = gridFont_.name->currentText().toStdString();
  s.gridfontsize = gridFont_.size->value();
  s.gridfontcolor = gridFont_.color->Value();
  s.gridfontstyle = gridFont_.style->currentIndex();
  s.footcolor = footColor_->Value();
}

// Open runs before exec, so the dialog shows openOn. takeInto may be a different object from
// openOn, and it is written only when the dialog is confirmed; on cancel it is left untouched and
// the method returns false.
bool TFieldSetDialog::Edit(const std::vector<std::string>& columns, const TReportDefine& openOn,
                           TReportDefine& takeInto) {
  Open(columns, openOn);
  if (exec() != QDialog::Accepted) return false;
  TakeOver(takeInto);
  return true;
}

}  // namespace scr
