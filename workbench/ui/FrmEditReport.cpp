/*
 * Edits a report definition on a private copy; the caller's report is never written here. The
 * constructor copies the report, and Fill loads every control and the three lists from that copy.
 * The tab buttons edit conditions, summaries and relations in the copy through the shared
 * sub-dialogs and relist after each change. BtnOkClick checks the name, and in new mode asks the
 * collection about it, before TakeOver writes the controls into the copy and the dialog is
 * accepted.
 */
#include "workbench/ui/FrmEditReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "workbench/core/DesktopFace.h"
#include "workbench/core/ReportCaptions.h"
#include "workbench/reports/ReportDefineCollection.h"
#include "workbench/ui/ColorButton.h"
#include "workbench/ui/CustomPosHandler.h"
#include "workbench/ui/GridColor.h"
#include "workbench/ui/MemoText.h"
#include "workbench/ui/RelationDialog.h"
#include "workbench/ui/ReportParamDialog.h"
#include "workbench/ui/ReportSumDialog.h"

namespace scr {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}
std::string S(const QString& text) {
  return text.toStdString();
}

// Produces read-only tables that select one whole row at a time; edits go through the dialogs
// instead. With row selection, any selected item gives the chosen row.
QTableWidget* Table(const QStringList& titles, QWidget* parent, const char* name) {
  auto* table = new QTableWidget(0, static_cast<int>(titles.size()), parent);
  table->setObjectName(QString::fromLatin1(name));
  table->setHorizontalHeaderLabels(titles);
  table->horizontalHeader()->setStretchLastSection(true);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->hide();
  table->verticalHeader()->setDefaultSectionSize(20);
  return table;
}

// Replaces the items in the row, so the table must already have that many rows.
void SetRow(QTableWidget* table, int row, const QStringList& cells) {
  for (int column = 0; column < cells.size(); ++column)
    table->setItem(row, column, new QTableWidgetItem(cells[column]));
}

// Values outside the range are clamped by QSpinBox.
QSpinBox* Spin(int low, int high, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setRange(low, high);
  box->setSingleStep(5);
  return box;
}

QPushButton* Button(const QString& caption, QHBoxLayout* row, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  row->addWidget(button);
  return button;
}

}  // namespace

// dialogs_ supplies the shared param, sum and relation dialogs used by the tab buttons. reports_
// supplies the group tree and the name check.
TFrmEditReport::TFrmEditReport(const TReportDefine& report, bool newMode, const TReportDefine* self,
                               const TReportDefineCollection& reports, Dialogs dialogs,
                               TDesktopFace& face, QWidget* parent)
    : QDialog(parent),
      copy_(std::make_unique<TReportDefine>(report)),
      newMode_(newMode),
      self_(self),
      reports_(reports),
      dialogs_(dialogs),
      face_(face) {
  setObjectName(QStringLiteral("FrmEditReport"));
  setWindowTitle(QStringLiteral("报表编辑"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BuildFields());
  layout->addWidget(BuildTabs(), 1);
  auto* buttons = new QDialogButtonBox(this);
  auto* btnCustom = new QPushButton(QStringLiteral("自定义查询坐标(&D)"), this);
  btnCustom->setObjectName(QStringLiteral("btnCustomPos"));
  buttons->addButton(btnCustom, QDialogButtonBox::ActionRole);
  buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole)
      ->setObjectName(QStringLiteral("btnOk"));
  buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole)
      ->setObjectName(QStringLiteral("btnCancel"));
  connect(btnCustom, &QPushButton::clicked, this, &TFrmEditReport::BtnCustomPosClick);
  connect(buttons, &QDialogButtonBox::accepted, this, &TFrmEditReport::BtnOkClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Fill runs after the fields and tabs are built, because it writes to every control.
  Fill();
  resize(820, 760);
}

TFrmEditReport::~TFrmEditReport() = default;

QWidget* TFrmEditReport::BuildFields() {
  auto* box = new QWidget(this);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  edtName_ = new QLineEdit(box);
  edtName_->setObjectName(QStringLiteral("edtReportName"));
  cmbGroup_ = new QComboBox(box);
  cmbGroup_->setObjectName(QStringLiteral("cmbGroup"));
  edtDepartment_ = new QLineEdit(box);
  edtCaption_ = new QLineEdit(box);
  edtCaption_->setObjectName(QStringLiteral("edtCaption"));
  rbQuery_ = new QRadioButton(QStringLiteral("查询定义"), box);
  rbCommand_ = new QRadioButton(QStringLiteral("命令定义"), box);
  spnWidth_ = Spin(200, 1000, box);
  spnWidth_->setObjectName(QStringLiteral("spnWidth"));
  spnHeight_ = Spin(100, 1000, box);
  spnHeight_->setObjectName(QStringLiteral("spnHeight"));
  cmbChart_ = new QComboBox(box);
  cmbChart_->addItems(TReportCaptions::ChartKinds());
  btnColour_ = new TColorButton(TGridColor::kButtonFace, box);
  btnColour_->setObjectName(QStringLiteral("btnColour"));
  chkLegend_ = new QCheckBox(QStringLiteral("显示统计图表标签"), box);
  chkCustomPos_ = new QCheckBox(QStringLiteral("自定义控件坐标"), box);
  chkAutoClear_ = new QCheckBox(QStringLiteral("是否自动清空条件"), box);
  edtScript_ = new QPlainTextEdit(box);
  edtScript_->setObjectName(QStringLiteral("edtScript"));
  chkFind_ = new QCheckBox(QStringLiteral("查询可见"), box);
  chkCmd_ = new QCheckBox(QStringLiteral("命令可见"), box);
  chkBat_ = new QCheckBox(QStringLiteral("批量分析可见"), box);
  edtAfter_ = new QPlainTextEdit(box);
  edtAfter_->setObjectName(QStringLiteral("edtAfterScript"));
  edtNote_ = new QLineEdit(box);
  edtKeySet_ = new QLineEdit(box);
  edtLinkField_ = new QLineEdit(box);
  edtLinkReport_ = new QLineEdit(box);
  edtLinkParam_ = new QLineEdit(box);
  edtScript_->setMinimumHeight(120);
  edtAfter_->setFixedHeight(50);

  int row = 0;
  // Each caption and field pair takes two grid columns: logical column c puts the label in grid
  // column 2c and the field in 2c+1. For example, column 2 uses grid columns 4 and 5.
  const auto add = [&](const QString& caption, QWidget* field, int column, int span = 1) {
    grid->addWidget(new QLabel(caption, box), row, column * 2);
    grid->addWidget(field, row, column * 2 + 1, 1, span);
  };
  auto* name = new QWidget(box);
  auto* nameRow = new QHBoxLayout(name);
  nameRow->setContentsMargins(0, 0, 0, 0);
  nameRow->addWidget(edtName_);
  nameRow->addWidget(new QLabel(QStringLiteral("*(英文和数字组合)"), name));
  add(QStringLiteral("报表名称"), name, 0);
  add(QStringLiteral("类别"), cmbGroup_, 1);
  add(QStringLiteral("部门"), edtDepartment_, 2);
  ++row;
  add(QStringLiteral("标题"), edtCaption_, 0);
  auto* kind = new QWidget(box);
  auto* kindRow = new QHBoxLayout(kind);
  kindRow->setContentsMargins(0, 0, 0, 0);
  kindRow->addWidget(rbQuery_);
  kindRow->addWidget(rbCommand_);
  // The radio pair has no label and sits in the field slot of logical column 1, which is grid
  // column 3.
  grid->addWidget(kind, row, 3);
  add(QStringLiteral("图表类别"), cmbChart_, 2);
  ++row;
  add(QStringLiteral("窗体宽度"), spnWidth_, 0);
  add(QStringLiteral("窗体高度"), spnHeight_, 1);
  add(QStringLiteral("窗体颜色"), btnColour_, 2);
  ++row;
  grid->addWidget(chkLegend_, row, 1);
  grid->addWidget(chkCustomPos_, row, 3);
  grid->addWidget(chkAutoClear_, row, 5);
  ++row;
  grid->addWidget(new QLabel(QStringLiteral("脚本"), box), row, 0);
  grid->addWidget(edtScript_, row, 1, 1, 5);
  ++row;
  grid->addWidget(
      new QLabel(QStringLiteral("脚本中如包含多个语句,独立语句之间用独立一行\"go\"或\"GO\"格开"),
                 box),
      row, 1, 1, 5);
  ++row;
  grid->addWidget(chkFind_, row, 1);
  grid->addWidget(chkCmd_, row, 3);
  grid->addWidget(chkBat_, row, 5);
  ++row;
  grid->addWidget(new QLabel(QStringLiteral("后置任务"), box), row, 0);
  grid->addWidget(edtAfter_, row, 1, 1, 5);
  ++row;
  add(QStringLiteral("备注"), edtNote_, 0);
  add(QStringLiteral("汇总键值设定"), edtKeySet_, 1);
  grid->addWidget(new QLabel(QStringLiteral("关键字之间用逗号(,)隔开"), box), row, 4, 1, 2);
  // 钻透字段, 关联报表 and 关联参数 go with the report but are not shown.
  for (QLineEdit* kept : {edtLinkField_, edtLinkReport_, edtLinkParam_}) kept->hide();
  return box;
}

QWidget* TFrmEditReport::BuildTabs() {
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("editTabs"));
  // Each page holds a table above a button row and returns that row so the buttons can be added to
  // it.
  const auto page = [this](QTableWidget* table, const QString& caption) {
    auto* widget = new QWidget(tabs_);
    auto* layout = new QVBoxLayout(widget);
    layout->addWidget(table, 1);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    tabs_->addTab(widget, caption);
    return buttons;
  };
  conditions_ = Table({QStringLiteral("参数名称"), QStringLiteral("类型"), QStringLiteral("默认值"),
                       QStringLiteral("控件类型"), QStringLiteral("扩展值选择")},
                      this, "conditionList");
  QHBoxLayout* row = page(conditions_, QStringLiteral("参数定义"));
  connect(Button(QStringLiteral("增加"), row, this), &QPushButton::clicked, this,
          &TFrmEditReport::AddCondition);
  connect(Button(QStringLiteral("修改"), row, this), &QPushButton::clicked, this,
          &TFrmEditReport::ChangeCondition);
  connect(Button(QStringLiteral("删除"), row, this), &QPushButton::clicked, this,
          &TFrmEditReport::DeleteCondition);
  connect(Button(QStringLiteral("上移(&U)"), row, this), &QPushButton::clicked, this,
          [this] { MoveCondition(-1); });
  connect(Button(QStringLiteral("下移(&D)"), row, this), &QPushButton::clicked, this,
          [this] { MoveCondition(1); });
  row->addStretch();
  // A double-click has already selected the row that ChangeCondition reads.
  connect(conditions_, &QTableWidget::cellDoubleClicked, this, &TFrmEditReport::ChangeCondition);

  summaries_ =
      Table({QStringLiteral("字段名称"), QStringLiteral("汇总类别"), QStringLiteral("显示格式"),
             QStringLiteral("前置标题"), QStringLiteral("备注")},
            this, "summaryList");
  row = page(summaries_, QStringLiteral("汇总定义"));
  connect(Button(QStringLiteral("增加"), row, this), &QPushButton::clicked, this,
          &TFrmEditReport::AddSummary);
  connect(Button(QStringLiteral("修改"), row, this), &QPushButton::clicked, this,
          &TFrmEditReport::ChangeSummary);
  connect(Button(QStringLiteral("删除"), row, this), &QPushButton::clicked, this,
          &TFrmEditReport::DeleteSummary);
  row->addStretch();
  connect(summaries_, &QTableWidget::cellDoubleClicked, this, &TFrmEditReport::ChangeSummary);

  relations_ = Table({QStringLiteral("关联报表"), QStringLiteral("说明")}, this, "relationList");
  row = page(relations_, QStringLiteral("关联分析定义"));
  connect(Button(QStringLiteral("增加"), row, this), &QPushButton::clicked, this,
          &TFrmEditReport::AddRelation);
  connect(Button(QStringLiteral("修改"), row, this), &QPushButton::clicked, this,
          &TFrmEditReport::ChangeRelation);
  connect(Button(QStringLiteral("删除"), row, this), &QPushButton::clicked, this,
          &TFrmEditReport::DeleteRelation);
  row->addStretch();

  // Extraction definitions: nothing uses them, so the page stays disabled.
  auto* extraction =
      Table({QStringLiteral("抽取定义"), QStringLiteral("键值说明")}, this, "extractionList");
  row = page(extraction, QStringLiteral("抽取分析定义"));
  for (const QString& caption :
       {QStringLiteral("增加"), QStringLiteral("修改"), QStringLiteral("删除")})
    Button(caption, row, this)->setEnabled(false);
  row->addStretch();
  // Index 3 is the fourth page added, the extraction page.
  tabs_->setTabEnabled(3, false);
  return tabs_;
}

// The first entry is blank with empty data, so it stands for no group. Children follow their
// parent, indented two spaces per level.
void TFrmEditReport::FillGroups() {
  cmbGroup_->clear();
  cmbGroup_->addItem(QString(), QString());
  // The tree of groups, flattened with indentation.
  const std::function<void(const std::string&, int)> add = [&](const std::string& parent,
                                                               int depth) {
    for (TCateGoryInfo* group : reports_.ChildGroups(parent)) {
      if (depth > 32) return;  // a cycle in a hand-edited file
      cmbGroup_->addItem(QString(depth * 2, QLatin1Char(' ')) + Q(group->catename),
                         Q(group->cateid));
      add(group->cateid, depth + 1);
    }
  };
  add(std::string(), 0);
}

void TFrmEditReport::Fill() {
  const TReportDefine& r = *copy_;
  edtName_->setText(Q(r.reportname));
  // The name can be typed only for a new report, which is also the only case in which BtnOkClick
  // checks it against the collection.
  edtName_->setReadOnly(!newMode_);
  FillGroups();
  // findData gives -1 for an unknown group id, and max turns that into the blank first entry.
  cmbGroup_->setCurrentIndex(std::max(cmbGroup_->findData(Q(r.reporttype)), 0));
  edtDepartment_->setText(Q(r.department));
  edtCaption_->setText(Q(r.reportcaption));
  (r.iscommand ? rbCommand_ : rbQuery_)->setChecked(true);
  spnWidth_->setValue(r.width);
  spnHeight_->setValue(r.height);
  // A chart type outside 0 to 3 leaves the combo with no selection (-1); TakeOver then stores 0.
  cmbChart_->setCurrentIndex(r.charttype >= 0 && r.charttype <= 3 ? r.charttype : -1);
  // A new report whose colour is 0 starts with the button-face colour.
  btnColour_->SetValue(newMode_ && r.background == 0 ? TGridColor::kButtonFace : r.background);
  chkLegend_->setChecked(r.displegend);
  chkCustomPos_->setChecked(r.custompos);
  chkAutoClear_->setChecked(r.autoclearcondition);
  edtScript_->setPlainText(MemoToEditor(r.script));
  chkFind_->setChecked(r.findvisible);
  chkCmd_->setChecked(r.cmdvisible);
  chkBat_->setChecked(r.batvisible);
  edtAfter_->setPlainText(MemoToEditor(r.afterscript));
  edtNote_->setText(Q(r.reportnote));
  edtKeySet_->setText(Q(r.keysetfield));
  edtLinkField_->setText(Q(r.linkfield));
  edtLinkReport_->setText(Q(r.linkreportid));
  edtLinkParam_->setText(Q(r.linkparamname));
  // Passing -1 selects no row.
  ListConditions(-1);
  ListSummaries(-1);
  ListRelations(-1);
}

void TFrmEditReport::TakeOver() {
  TReportDefine& r = *copy_;
  r.reportname = S(edtName_->text());
  // The id is set from the name on every take-over.
  r.SetReportId(r.reportname);
  // Stores the group's id from the item data, which is empty for the blank entry.
  r.reporttype = S(cmbGroup_->currentData().toString());
  r.department = S(edtDepartment_->text());
  r.reportcaption = S(edtCaption_->text());
  r.iscommand = rbCommand_->isChecked();
  r.width = spnWidth_->value();
  r.height = spnHeight_->value();
  r.charttype = std::max(cmbChart_->currentIndex(), 0);  // none chosen: 无图表
  r.background = btnColour_->Value();
  r.displegend = chkLegend_->isChecked();
  r.custompos = chkCustomPos_->isChecked();
  r.autoclearcondition = chkAutoClear_->isChecked();
  r.script = MemoFromEditor(edtScript_->toPlainText());
  r.findvisible = chkFind_->isChecked();
  r.cmdvisible = chkCmd_->isChecked();
  r.batvisible = chkBat_->isChecked();
  r.afterscript = MemoFromEditor(edtAfter_->toPlainText());
  r.reportnote = S(edtNote_->text());
  r.keysetfield = S(edtKeySet_->text());
  r.linkfield = S(edtLinkField_->text());
  r.linkreportid = S(edtLinkReport_->text());
  r.linkparamname = S(edtLinkParam_->text());
}

// On a refusal the dialog stays open and TakeOver is not run. A name that is not empty is checked
// against the collection only in new mode.
void TFrmEditReport::BtnOkClick() {
  const QString name = edtName_->text();
  if (name.isEmpty()) {
    face_.ShowMessage(QStringLiteral("报表名称不能为空!"), TMessageKind::Warning);
    return;
  }
  if (newMode_) {
    const std::string refusal = reports_.CheckReportName(S(name), self_);
    if (!refusal.empty()) {
      face_.ShowMessage(Q(refusal), TMessageKind::Warning);
      return;
    }
  }
  TakeOver();
  accept();
}

// Gives -1 when nothing is selected. Callers pass the result straight to At and stop when it
// returns null.
int TFrmEditReport::Row(QTableWidget* table) const {
  const QList<QTableWidgetItem*> items = table->selectedItems();
  return items.isEmpty() ? -1 : items.front()->row();
}

void TFrmEditReport::ListConditions(int select) {
  // Operations and control types are shown by looking up their index in these caption lists.
  const QStringList kinds = TReportCaptions::KindNames(true);
  const QStringList operators = TReportCaptions::Operators();
  // The row count is set first, so SetRow writes into rows that exist and rows left over from
  // removed entries disappear.
  conditions_->setRowCount(copy_->conditions.Count());
  int row = 0;
  for (const TReportDetail& c : copy_->conditions) {
    SetRow(conditions_, row++,
           {Q(c.paraname), TReportCaptions::At(operators, c.operation), Q(c.paravalue),
            TReportCaptions::At(kinds, c.controltype), Q(c.advalueid)});
  }
  // Add, change and move pass the affected row, so the edited entry stays highlighted.
  if (select >= 0) conditions_->selectRow(select);
}

void TFrmEditReport::ListSummaries(int select) {
  const QStringList kinds = TReportCaptions::SumKinds();
  summaries_->setRowCount(copy_->summaries.Count());
  int row = 0;
  for (const TReportSumInfo& s : copy_->summaries) {
    SetRow(summaries_, row++,
           {Q(s.fieldname), TReportCaptions::At(kinds, s.sumtype), Q(s.dispformat), Q(s.caption),
            Q(s.note)});
  }
  if (select >= 0) summaries_->selectRow(select);
}

void TFrmEditReport::ListRelations(int select) {
  relations_->setRowCount(copy_->relations.Count());
  int row = 0;
  for (const TReportRelation& r : copy_->relations)
    SetRow(relations_, row++, {Q(r.reporid), Q(r.note)});
  if (select >= 0) relations_->selectRow(select);
}

void TFrmEditReport::AddCondition() {
  // The dialog is reset, so a new condition does not start from the one edited last.
  dialogs_.param->ResetForNew();
  if (dialogs_.param->exec() != QDialog::Accepted) return;
  TReportDetail condition;
  dialogs_.param->TakeOver(condition);
  copy_->AddCondition(condition);
  // The new condition is expected as the last row, which is then selected.
  ListConditions(copy_->conditions.Count() - 1);
}

void TFrmEditReport::ChangeCondition() {
  TReportDetail* condition = copy_->conditions.At(Row(conditions_));
  if (condition == nullptr) return;
  dialogs_.param->Fill(*condition);
  if (dialogs_.param->exec() != QDialog::Accepted) return;
  dialogs_.param->TakeOver(*condition);
  // Row is evaluated before ListConditions replaces the items, so the same row is selected again.
  ListConditions(Row(conditions_));
}

void TFrmEditReport::DeleteCondition() {
  TReportDetail* condition = copy_->conditions.At(Row(conditions_));
  // Confirmation is asked only once a condition has been found.
  if (condition == nullptr || !face_.AskYesNo(QStringLiteral("确定删除该参数?"))) return;
  copy_->conditions.Remove(condition);
  ListConditions(-1);
}

// A step of -1 moves the row up and 1 moves it down. The swap happens only when both the row and
// row+step give an element, and the selection then moves to row+step; for example, row 2 with step
// -1 swaps with row 1 and selects row 1.
void TFrmEditReport::MoveCondition(int step) {
  const int row = Row(conditions_);
  TReportDetail* moved = copy_->conditions.At(row);
  TReportDetail* neighbour = copy_->conditions.At(row + step);
  if (moved == nullptr || neighbour == nullptr) return;
  copy_->SwapConditions(moved, neighbour);
  ListConditions(row + step);
}

void TFrmEditReport::AddSummary() {
  dialogs_.sum->ResetForNew();
  if (dialogs_.sum->exec() != QDialog::Accepted) return;
  TReportSumInfo summary;
  dialogs_.sum->TakeOver(summary);
  copy_->AddSum(summary);
  ListSummaries(copy_->summaries.Count() - 1);
}

void TFrmEditReport::ChangeSummary() {
  TReportSumInfo* summary = copy_->summaries.At(Row(summaries_));
  if (summary == nullptr) return;
  dialogs_.sum->Fill(*summary);
  if (dialogs_.sum->exec() != QDialog::Accepted) return;
  dialogs_.sum->TakeOver(*summary);
  ListSummaries(Row(summaries_));
}

void TFrmEditReport::DeleteSummary() {
  TReportSumInfo* summary = copy_->summaries.At(Row(summaries_));
  if (summary == nullptr || !face_.AskYesNo(QStringLiteral("确定删除该参数?"))) return;
  copy_->summaries.Remove(summary);
  ListSummaries(-1);
}

void TFrmEditReport::AddRelation() {
  // A new link starts from the dialog's previous content.
  if (dialogs_.relation->exec() != QDialog::Accepted) return;
  // The accepted dialog's values go into a fresh relation that is appended to the copy.
  TReportRelation relation;
  dialogs_.relation->TakeOver(relation);
  copy_->relations.Add(relation);
  ListRelations(copy_->relations.Count() - 1);
}

void TFrmEditReport::ChangeRelation() {
  TReportRelation* relation = copy_->relations.At(Row(relations_));
  if (relation == nullptr) return;
  dialogs_.relation->Fill(*relation);
  if (dialogs_.relation->exec() != QDialog::Accepted) return;
  dialogs_.relation->TakeOver(*relation);
  // Row is read before the list is rebuilt, so the same relation stays selected.
  ListRelations(Row(relations_));
}

void TFrmEditReport::DeleteRelation() {
  TReportRelation* relation = copy_->relations.At(Row(relations_));
  // Confirmation is asked only once a relation has been found.
  if (relation == nullptr || !face_.AskYesNo(QStringLiteral("确定删除该关联?"))) return;
  copy_->relations.Remove(relation);
  ListRelations(-1);
}

void TFrmEditReport::BtnCustomPosClick() {
  // The designer works on the copy, and TakeOver runs only on OK, so the current width, height and
  // caption are pushed into the copy first.
  copy_->width = spnWidth_->value();
  copy_->height = spnHeight_->value();
  copy_->reportcaption = S(edtCaption_->text());
  // If the designer is cancelled, the spin boxes keep their values, which the copy already holds.
  if (!TCustomPosHandler::Design(*copy_, this)) return;
  // The designer's size goes back into the spin boxes, so a later TakeOver does not overwrite it.
  spnWidth_->setValue(copy_->width);
  spnHeight_->setValue(copy_->height);
}

}  // namespace scr
