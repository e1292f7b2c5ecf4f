/*
 * The 变量定义列表 dialog. Each time it is shown, it translates itself and refills the variables grid
 * from the handler. Any edited cell triggers GridToVariables, which rebuilds the whole list from
 * the grid and hands it to the handler to save; a failed save shows an error naming the handler's
 * last file. Fill blocks the grid's signals, so loading the grid does not trigger a save.
 */
#include "workbench/ui/VariableDefDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "workbench/core/DesktopFace.h"
#include "workbench/core/VariableDefHandler.h"
#include "workbench/lang/Language.h"

namespace scr {

namespace {

QPushButton* Button(const char* name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  return button;
}

// A cell that has never had an item reads as an empty string.
QString Cell(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

}  // namespace

TVariableDefDialog::TVariableDefDialog(TVariableDefHandler& handler, TDesktopFace& face,
                                       TLanguage& language, QWidget* parent)
    : QDialog(parent), handler_(handler), face_(face), language_(language) {
  setWindowTitle("变量定义列表");
  resize(560, 400);
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName("PageVariables");

  auto* customPage = new QWidget;
  customPage->setObjectName("TabDefineVariable");
  grid_ = new QTableWidget(0, 3, customPage);
  grid_->setObjectName("GridDefineVariable");
  grid_->setHorizontalHeaderLabels({"变量名称", "变量值", "说明"});
  grid_->horizontalHeader()->setStretchLastSection(true);
  auto* customLayout = new QVBoxLayout(customPage);
  customLayout->addWidget(grid_);
  tabs->addTab(customPage, "自定义变量");

  auto* systemPage = new QWidget;
  systemPage->setObjectName("TabSystemVariable");
  systemList_ = new QTreeWidget(systemPage);
  systemList_->setObjectName("ListSystemVariable");
  systemList_->setRootIsDecorated(false);
  systemList_->setHeaderLabels({"变量名称", "变量说明"});
  auto* systemLayout = new QVBoxLayout(systemPage);
  systemLayout->addWidget(systemList_);
  tabs->addTab(systemPage, "系统变量");

  QPushButton* import = Button("btnImport", "导入变量定义", this);
  QPushButton* exportButton = Button("btnExport", "导出变量定义", this);
  QPushButton* ok = Button("btnOk", "确定(&C)", this);
  import->setEnabled(false);
  exportButton->setEnabled(false);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(import);
  buttons->addWidget(exportButton);
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addLayout(buttons);

  // A single edited cell saves every row.
  connect(grid_, &QTableWidget::itemChanged, this, &TVariableDefDialog::GridToVariables);
}

void TVariableDefDialog::ShowVariables(TVariableDefHandler& handler, TDesktopFace& face,
                                       TLanguage& language, QWidget* parent) {
  // The dialog lives on the stack and is destroyed when exec returns.
  TVariableDefDialog dialog(handler, face, language, parent);
  dialog.exec();
}

void TVariableDefDialog::showEvent(QShowEvent* event) {
  // Translating and refilling happen on every show, before the base handler, so the grid is
  // already filled when the dialog appears.
  language_.TranslateForm(this);
  Fill();
  QDialog::showEvent(event);
}

void TVariableDefDialog::Fill() {
  // Without the blocker, each setItem would emit itemChanged and save the half-filled grid.
  const QSignalBlocker blocker(grid_);
  const auto rows = handler_.Rows();
  grid_->clearContents();
  // Clearing the contents and then setting the row count discards any rows from the previous show.
  grid_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < grid_->rowCount(); ++r) {
    const auto& row = rows[static_cast<size_t>(r)];
    grid_->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(row.name)));
    grid_->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(row.value)));
    grid_->setItem(r, 2, new QTableWidgetItem(QString::fromStdString(row.remark)));
  }
}

void TVariableDefDialog::GridToVariables() {
  std::vector<TVariableDefine> rows;
  // Every row is sent, including empty ones, which become entries with empty name, value and
  // remark.
  for (int r = 0; r < grid_->rowCount(); ++r)
    rows.push_back({Cell(grid_, r, 0).toStdString(), Cell(grid_, r, 1).toStdString(),
                    Cell(grid_, r, 2).toStdString()});
  // The handler returns false when saving fails, and the message then names LastFile.
  if (!handler_.GridToVariables(rows))
    face_.ShowMessage("保存文件失败: " + QString::fromStdString(handler_.LastFile().string()),
                      TMessageKind::Error);
}

}  // namespace scr
