/*
 * Builds the report list dialog and keeps its table in step with the tree and the filter box. Any
 * change of tree node or filter text runs RefreshList, which asks TReportListFilter for the
 * matching reports, stores them in shown_ and writes one table row per entry in the same order.
 * SelectedReport maps the selected row back into shown_. The mode decides what the buttons do: in
 * management mode toolbar actions and the tree menu only emit signals for others to handle, while
 * in selection mode the 选择 button, a double-click or closing with a row selected sets chosen_.
 * RefreshTree must run before ShowAll, which picks the tree's first top-level item.
 */
#include "workbench/ui/FrmReport.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "workbench/core/DesktopFace.h"
#include "workbench/core/ReportListFilter.h"
#include "workbench/reports/ReportDefineCollection.h"
#include "workbench/ui/GroupTree.h"

namespace scr {
namespace {
// Every report field and group id goes through this UTF-8 conversion, so the tree's stored ids and
// the ids read back for comparison match.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}
}  // namespace

// The widgets made in the initializer list are parented to the dialog, so Qt deletes them with it;
// the list and tree are filled only at the end of the body.
TfrmReport::TfrmReport(TReportDefineCollection& reports, Mode mode, TDesktopFace& face,
                       QWidget* parent)
    : QDialog(parent),
      reports_(reports),
      mode_(mode),
      face_(face),
      tree_(new QTreeWidget(this)),
      list_(new QTableWidget(this)),
      edtFilter_(new QLineEdit(this)),
      btnSelect_(new QPushButton(QStringLiteral("选择(&S)"), this)) {
  setObjectName(QStringLiteral("frmReport"));
  setWindowTitle(QStringLiteral("报表列表信息"));
  tree_->setObjectName(QStringLiteral("groupTree"));
  tree_->setHeaderHidden(true);
  list_->setObjectName(QStringLiteral("reportList"));
  // Three columns, matching the three items RefreshList writes per row.
  list_->setColumnCount(3);
  list_->setHorizontalHeaderLabels(
      {QStringLiteral("报表名称"), QStringLiteral("标题"), QStringLiteral("备注")});
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->setColumnWidth(0, 140);
  list_->setColumnWidth(1, 200);
  // Whole-row, single selection: SelectedReport reads the row of the first selected item and
  // relies on there being just one row.
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  edtFilter_->setObjectName(QStringLiteral("edtFilter"));
  edtFilter_->setPlaceholderText(QStringLiteral("按名称或标题筛选"));
  edtFilter_->setClearButtonEnabled(true);
  btnSelect_->setObjectName(QStringLiteral("btnSelect"));
  auto* btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));

  auto* layout = new QVBoxLayout(this);
  // Each toolbar action is connected straight to one of the dialog's signals, so the dialog itself
  // does no editing; whoever listens does.
  if (mode == Mode::Management) {
    // Editing commands only behind the edit password: the selection mode has none.
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("reportToolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar->addAction(QStringLiteral("新增"), this, &TfrmReport::NewReport);
    toolbar->addAction(QStringLiteral("修改"), this, &TfrmReport::ChangeReport);
    toolbar->addAction(QStringLiteral("删除"), this, &TfrmReport::DeleteReport);
    // Only import and export are kept, because UpdateCommands toggles them; in selection mode both
    // pointers stay nullptr.
    actImport_ = toolbar->addAction(QStringLiteral("导入"), this, &TfrmReport::ImportReport);
    actExport_ = toolbar->addAction(QStringLiteral("导出"), this, &TfrmReport::ExportReport);
    toolbar->addAction(QStringLiteral("关闭"), this, &QDialog::reject);
    layout->addWidget(toolbar);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QTreeWidget::customContextMenuRequested, this, &TfrmReport::ShowTreeMenu);
    connect(list_, &QTableWidget::cellDoubleClicked, this, &TfrmReport::ChangeReport);
    // The select button has no role here: a double-click opens the report for changing instead.
    btnSelect_->hide();
  } else {
    // A double-click does the same as the 选择 button, including the warning when no row is
    // selected.
    connect(list_, &QTableWidget::cellDoubleClicked, this, &TfrmReport::BtnSelectClick);
  }
  auto* splitter = new QSplitter(this);
  splitter->addWidget(tree_);
  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(edtFilter_);
  rightLayout->addWidget(list_, 1);
  splitter->addWidget(right);
  // Only the right pane takes extra width; 180 and 460 are the starting widths of tree and list.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({180, 460});
  layout->addWidget(splitter, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSelect_);
  buttons->addWidget(btnClose);
  layout->addLayout(buttons);
  connect(btnSelect_, &QPushButton::clicked, this, &TfrmReport::BtnSelectClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  // Moving in the tree and typing in the filter both rebuild the list, so the two criteria always
  // act together.
  connect(tree_, &QTreeWidget::currentItemChanged, this, &TfrmReport::RefreshList);
  connect(edtFilter_, &QLineEdit::textChanged, this, &TfrmReport::RefreshList);
  connect(list_, &QTableWidget::itemSelectionChanged, this, &TfrmReport::UpdateCommands);
  resize(680, 440);
  // RefreshTree already lists once; ShowAll then makes sure 全部 is current for the first view.
  RefreshTree();
  ShowAll();
}

void TfrmReport::RefreshTree() {
  // The current group is read before clear() destroys the items, so it can be chosen again
  // afterwards.
  const std::optional<std::string> group = SelectedGroup();
  // Blocks currentItemChanged while items are cleared and added, so RefreshList does not run once
  // per change; the explicit call at the end does the one listing.
  const QSignalBlocker block(tree_);
  tree_->clear();
  // 全部 is always top-level item 0; AllNodeSelected, SelectedGroup, ShowAll and RefreshList
  // identify it by that position.
  auto* all = new QTreeWidgetItem(tree_, {QStringLiteral("全部")});
  if (mode_ == Mode::Selection) {
    // One node per line of rptcategorys.conf, bound to the group of that name; a
    // name without a group lists nothing.
    for (const std::string& name : reports_.GroupNames) {
      auto* node = new QTreeWidgetItem(tree_, {Q(name)});
      // The first category whose name matches gives the node its id; with no match the node has no
      // id data, which RefreshList treats as unbound.
      for (int i = 0; i < reports_.categories.Count(); ++i)
        if (reports_.categories.At(i)->catename == name) {
          node->setData(0, TGroupTree::kGroupIdRole, Q(reports_.categories.At(i)->cateid));
          break;
        }
    }
  } else {
    TGroupTree::Fill(reports_, tree_, all);
  }
  tree_->expandAll();
  tree_->setCurrentItem(all);
  if (group) {
    // Every node is checked with no early exit, so if two nodes carry the same id the last one
    // visited becomes current; with no match 全部 stays current.
    for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
      if ((*it)->data(0, TGroupTree::kGroupIdRole).toString() == Q(*group))
        tree_->setCurrentItem(*it);
    }
  }
  RefreshList();
}

void TfrmReport::ShowAll() {
  tree_->setCurrentItem(tree_->topLevelItem(0));
  RefreshList();
}

bool TfrmReport::AllNodeSelected() const {
  return tree_->currentItem() == tree_->topLevelItem(0);
}

std::optional<std::string> TfrmReport::SelectedGroup() const {
  const QTreeWidgetItem* item = tree_->currentItem();
  // Both no node and 全部 give nullopt, as does a node without an id.
  if (item == nullptr || item == tree_->topLevelItem(0)) return std::nullopt;
  const QVariant id = item->data(0, TGroupTree::kGroupIdRole);
  if (!id.isValid()) return std::nullopt;
  return id.toString().toStdString();
}

void TfrmReport::RefreshList() {
  // Captured before the table is rebuilt so the same report object can be selected again if it is
  // still in the filtered result.
  const std::shared_ptr<TReportDefine> selected = SelectedReport();
  // A name of rptcategorys.conf without a group of that name lists nothing.
  const QTreeWidgetItem* item = tree_->currentItem();
  // Needed because SelectedGroup returns nullopt both for 全部 and for an unbound node, yet 全部 lists
  // everything while an unbound node lists nothing.
  const bool unbound = item != nullptr && item != tree_->topLevelItem(0) &&
                       !item->data(0, TGroupTree::kGroupIdRole).isValid();
  shown_ = unbound ? decltype(shown_){}
                   : TReportListFilter::Select(reports_, SelectedGroup(), edtFilter_->text());
  // clearContents deletes the old items; the row count then follows shown_, so row n always shows
  // shown_[n].
  list_->clearContents();
  list_->setRowCount(static_cast<int>(shown_.size()));
  for (int row = 0; row < list_->rowCount(); ++row) {
    const TReportDefine& report = *shown_[static_cast<size_t>(row)];
    list_->setItem(row, 0, new QTableWidgetItem(Q(report.reportname)));
    list_->setItem(row, 1, new QTableWidgetItem(Q(report.reportcaption)));
    list_->setItem(row, 2, new QTableWidgetItem(Q(report.reportnote)));
  }
  SelectReport(selected.get());
  UpdateCommands();
}

void TfrmReport::SelectReport(const TReportDefine* report) {
  list_->clearSelection();
  // Matches by object identity, not by name; a nullptr report or a report no longer shown leaves
  // the table with nothing selected.
  for (size_t row = 0; report != nullptr && row < shown_.size(); ++row) {
    if (shown_[row].get() == report) list_->selectRow(static_cast<int>(row));
  }
}

std::shared_ptr<TReportDefine> TfrmReport::SelectedReport() const {
  const QList<QTableWidgetItem*> items = list_->selectedItems();
  if (items.isEmpty()) return nullptr;
  const int row = items.front()->row();
  // A row past the end of shown_ gives nullptr instead of reading outside the vector.
  return row < static_cast<int>(shown_.size()) ? shown_[static_cast<size_t>(row)] : nullptr;
}

void TfrmReport::UpdateCommands() {
  const bool selected = SelectedReport() != nullptr;
  // Import and export need a selected report; the null checks cover selection mode, where these
  // actions do not exist.
  if (actImport_ != nullptr) actImport_->setEnabled(selected);
  if (actExport_ != nullptr) actExport_->setEnabled(selected);
}

void TfrmReport::BtnSelectClick() {
  chosen_ = SelectedReport();
  // Without a row the dialog stays open and chosen_ stays null.
  if (chosen_ == nullptr) {
    face_.ShowMessage(QStringLiteral("请选择一个待执行的查询!"), TMessageKind::Warning);
    return;
  }
  accept();
}

void TfrmReport::closeEvent(QCloseEvent* event) {
  // Closing by the title bar in selection mode with a row selected ends the dialog as accepted, so
  // exec() returns Accepted and Chosen() is set; any other close takes the base handling.
  if (mode_ == Mode::Selection && isVisible() && SelectedReport() != nullptr) {
    chosen_ = SelectedReport();
    event->accept();
    done(QDialog::Accepted);
    return;
  }
  QDialog::closeEvent(event);
}

void TfrmReport::ShowTreeMenu(const QPoint& at) {
  // Right-clicking a node makes it current, so the group commands act on that node; right-clicking
  // empty space keeps the node already current.
  if (QTreeWidgetItem* item = tree_->itemAt(at)) tree_->setCurrentItem(item);
  QMenu menu(this);
  menu.addAction(QStringLiteral("新增分组"), this, &TfrmReport::NewGroup);
  const bool node = tree_->currentItem() != nullptr;
  menu.addAction(QStringLiteral("修改分组"), this, &TfrmReport::ChangeGroup)->setEnabled(node);
  menu.addAction(QStringLiteral("删除分组"), this, &TfrmReport::DeleteGroup)->setEnabled(node);
  // exec blocks until the menu closes; the chosen action only emits the matching signal.
  menu.exec(tree_->viewport()->mapToGlobal(at));
}

}  // namespace scr
