/*
 * Builds the studio's main window and serves as the view that TStudioHandler drives. The
 * constructor makes the handler first because BuildCentre, BuildMenus and BuildToolbars connect
 * widgets to it; NameActions runs only after every menu and toolbar exists, and the tab commands,
 * report menus and analysis commands are attached last. Each query tab is a TQueryWindow kept in
 * windows_ under the raw pointer of its Face, and every per-tab method looks the window up there
 * and does nothing when the face is unknown. Commands that belong to the window alone, such as
 * opening and saving scripts, act on the current tab's window. On first show the report menus are
 * built and, unless disabled, the startup timer is started.
 */
#include "workbench/ui/FrmStudioMain.h"

#include <QApplication>
#include <QChartView>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVBoxLayout>

#include "workbench/core/GridLook.h"
#include "workbench/core/HelpDocument.h"
#include "workbench/core/ScriptFile.h"
#include "workbench/core/WorkbenchFolders.h"
#include "workbench/ui/AboutBox.h"
#include "workbench/ui/AnalysisCommands.h"
#include "workbench/ui/BookmarkActions.h"
#include "workbench/ui/ConfigDialog.h"
#include "workbench/ui/ConnectDialog.h"
#include "workbench/ui/GetFileDialog.h"
#include "workbench/ui/GridMenu.h"
#include "workbench/ui/LoginDialog.h"
#include "workbench/ui/PutFileDialog.h"
#include "workbench/ui/QueryTabCommands.h"
#include "workbench/ui/QueryWindow.h"
#include "workbench/ui/ReportChartView.h"
#include "workbench/ui/ReportMenus.h"
#include "workbench/ui/ServerSelectDialog.h"
#include "workbench/ui/StudioTools.h"

namespace {

// Two file-dialog filter entries, .sql listed first.
constexpr const char* kScriptFilter = "sql (*.sql);;txt (*.txt)";
// Server nodes keep their id in this role rather than relying on the text, because
// MarkServerConnected changes the text by adding " (未连接)".
constexpr int kServerRole = Qt::UserRole + 1;

}  // namespace

// A null desktop falls back to the window's own realDesktop_; every later use goes through
// desktop_.
TFrmStudioMain::TFrmStudioMain(TStudioConfig& config, TDesktopFace* desktop, QWidget* parent)
    : QMainWindow(parent),
      config_(config),
      realDesktop_(this),
      desktop_(desktop ? desktop : &realDesktop_) {
  setObjectName("FrmStudioMain");
  setWindowTitle(QApplication::applicationDisplayName());
  // Must come before the Build calls, which dereference handler_ to connect actions.
  handler_ = std::make_unique<TStudioHandler>(config_, *this, *desktop_);
  connect_ = new TconnectDialog(config_, this);
  login_ = new TFrmLogin(this);
  serverSelect_ = new TServerSelectDialog(this);
  putFile_ = new TPutFileDialog(this);
  getFile_ = new TGetFileDialog(this);
  BuildCentre();
  BuildMenus();
  BuildToolbars();
  BuildContextMenus();
  // Needs the pointers filled in by all four Build calls; a null entry in its table would be
  // dereferenced.
  NameActions();
  tabCommands_ = new TQueryTabCommands(*this, *desktop_, this);
  BindTabCommands();
  reportMenus_ = new scr::TReportMenus(*this, config_);
  // The analysis commands take the report menus, so reportMenus_ has to exist first.
  analysis_ = new scr::TAnalysisCommands(*this, *reportMenus_);
}

TFrmStudioMain::~TFrmStudioMain() {
  // Shutdown runs here as well as in closeEvent, so it is reached even when the window is
  // destroyed without being closed.
  handler_->Shutdown();
}

// ---- layout ----

void TFrmStudioMain::BuildMenus() {
  // Actions are created first and connected together at the end of the method.
  mnuFile = menuBar()->addMenu(QStringLiteral("文件(&F)"));
  n_connect = mnuFile->addAction(QStringLiteral("连接服务器"));
  n_connect->setShortcut(QKeySequence("Ctrl+Alt+L"));
  n_open = mnuFile->addAction(QStringLiteral("打开文件..."));
  n_open->setShortcut(QKeySequence::Open);
  n_Save = mnuFile->addAction(QStringLiteral("保存查询脚本"));
  n_Save->setShortcut(QKeySequence("Ctrl+S"));
  n_addTab = mnuFile->addAction(QStringLiteral("新建查询"));
  n_addTab->setShortcut(QKeySequence("Ctrl+N"));
  mnuFile->addSeparator();
  n_exit = mnuFile->addAction(QStringLiteral("退出"));
  n_exit->setShortcut(QKeySequence("Ctrl+X"));
  // Ctrl+X is also "cut" in the editor: the window leaves only when no text box
  // has the focus.
  n_exit->setShortcutContext(Qt::WidgetShortcut);
  // A hidden window-wide Ctrl+X does the real work, checking the focus first, while the menu item
  // only displays the key.
  auto* exitKey = new QAction(this);
  exitKey->setShortcut(QKeySequence("Ctrl+X"));
  exitKey->setShortcutContext(Qt::WindowShortcut);
  addAction(exitKey);
  connect(exitKey, &QAction::triggered, this, &TFrmStudioMain::ExitIfNoTextFocus);

  mnuView = menuBar()->addMenu(QStringLiteral("视图"));
  n_toolbar = mnuView->addAction(QStringLiteral("工具栏"));
  n_statusbar = mnuView->addAction(QStringLiteral("状态栏"));
  // Both start checked because the toolbar and status bar start visible; BuildToolbars connects
  // their toggled signals.
  for (QAction* a : {n_toolbar, n_statusbar}) {
    a->setCheckable(true);
    a->setChecked(true);
  }

  mnuBookmarks = menuBar()->addMenu(QStringLiteral("书签"));
  n_addBookmark = mnuBookmarks->addAction(QStringLiteral("添加到书签"));
  n_addBookmark->setShortcut(QKeySequence("Ctrl+D"));
  n_organizeBookmarks = mnuBookmarks->addAction(QStringLiteral("组织书签"));
  mnuBookmarks->addSeparator();

  mnuTools = menuBar()->addMenu(QStringLiteral("工具"));
  n_variables = mnuTools->addAction(QStringLiteral("变量定义"));
  n_variables->setShortcut(QKeySequence("Ctrl+Alt+V"));
  n_reportPassword = mnuTools->addAction(QStringLiteral("设置报表编辑密码"));
  // Starts disabled; nothing in this window enables it.
  n_reportPassword->setEnabled(false);

  mnuHelp = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
  n_help = mnuHelp->addAction(QStringLiteral("帮助手册"));
  n_about = mnuHelp->addAction(QStringLiteral("关于Quillbase Studio"));

  TStudioHandler& h = *handler_;
  connect(n_connect, &QAction::triggered, &h, &TStudioHandler::QuickConnect);
  connect(n_open, &QAction::triggered, this, &TFrmStudioMain::OpenScript);
  connect(n_Save, &QAction::triggered, this, &TFrmStudioMain::SaveScript);
  connect(n_addTab, &QAction::triggered, &h, &TStudioHandler::NewQuery);
  // Leaving goes through close(), so closeEvent and its Shutdown run.
  connect(n_exit, &QAction::triggered, this, &QWidget::close);
  connect(n_help, &QAction::triggered, this, &TFrmStudioMain::OpenHelp);
  connect(n_about, &QAction::triggered, this, &TFrmStudioMain::ShowAbout);
}

void TFrmStudioMain::BuildToolbars() {
  TStudioHandler& h = *handler_;
  tbMain = addToolBar(QStringLiteral("工具栏"));
  tbMain->setObjectName("tbMain");
  btnNewQuery = tbMain->addAction(QStringLiteral("新建查询(&N)"));
  btnSave = tbMain->addAction(QStringLiteral("保存查询脚本"));
  btnUpdate = tbMain->addAction(QStringLiteral("更新脚本至书签"));
  BtnRefresh = tbMain->addAction(QStringLiteral("刷新"));
  BtnRefresh->setEnabled(false);
  pmStyle = new QMenu(this);
  // One menu entry per caption; the index is captured by value and passed on as the style tag, so
  // the third caption calls SetChartStyle(2).
  const QStringList styles = scr::MarkStyleCaptions();
  for (int tag = 0; tag < styles.size(); ++tag)
    connect(pmStyle->addAction(styles[tag]), &QAction::triggered, this,
            [this, tag] { SetChartStyle(tag); });
  btnStyle = tbMain->addAction(QStringLiteral("显示风格"));
  btnStyle->setMenu(pmStyle);
  pmReports = new QMenu(this);
  pmBatch = new QMenu(this);
  btnReportDefine = tbMain->addAction(QStringLiteral("报表定义"));
  btnBatchAnalysis = tbMain->addAction(QStringLiteral("批量分析"));
  btnBatchAnalysis->setMenu(pmBatch);
  // Both report commands start hidden, as do btnRunReport and btnCommand below.
  btnReportDefine->setVisible(false);
  btnBatchAnalysis->setVisible(false);
  btnExit = tbMain->addAction(QStringLiteral("退出"));
  // InstantPopup makes a click on the button open its menu directly instead of needing the arrow.
  if (auto* b = qobject_cast<QToolButton*>(tbMain->widgetForAction(btnStyle)))
    b->setPopupMode(QToolButton::InstantPopup);
  connect(btnNewQuery, &QAction::triggered, &h, &TStudioHandler::NewQuery);
  connect(btnSave, &QAction::triggered, this, &TFrmStudioMain::SaveScript);
  connect(btnExit, &QAction::triggered, this, &QWidget::close);
  connect(n_toolbar, &QAction::toggled, tbMain, &QWidget::setVisible);
  connect(n_statusbar, &QAction::toggled, statusBar(), &QWidget::setVisible);

  // The break puts the query toolbar on a row of its own under the main toolbar.
  addToolBarBreak();
  pnlCmd = addToolBar(QStringLiteral("查询"));
  pnlCmd->setObjectName("pnlCmd");
  cmbInstance = new QComboBox;
  cmbInstance->setObjectName("cmbInstance");
  cmbInstance->setEditable(true);
  cmbInstance->setMinimumWidth(160);
  // The instance box, the select and execute buttons stay disabled until
  // SetQueryControlsEnabled(true), and the whole query toolbar stays hidden until
  // ShowQueryToolbar.
  cmbInstance->setEnabled(false);
  pnlCmd->addWidget(cmbInstance);
  btnSelect = pnlCmd->addAction(QStringLiteral("选择实例"));
  pmExecute = new QMenu(this);
  DATAPACK1 = pmExecute->addAction(QStringLiteral("执行扩展查询命令(DATA PACK)"));
  n_executeCommand = pmExecute->addAction(QStringLiteral("执行命令"));
  n_ExecProc = pmExecute->addAction(QStringLiteral("存储过程获取记录"));
  btnExecuteScript = pnlCmd->addAction(QStringLiteral("执行脚本"));
  btnExecuteScript->setMenu(pmExecute);
  pmExport = new QMenu(this);
  N_ExcelCommon = pmExport->addAction(QStringLiteral("纯数据"));
  n_exportChart = pmExport->addAction(QStringLiteral("数据+图表"));
  btnExportExcel = pnlCmd->addAction(QStringLiteral("导出EXCEL"));
  btnExportExcel->setMenu(pmExport);
  BtnAttachFiles = pnlCmd->addAction(QStringLiteral("发送文件"));
  BtnNote = pnlCmd->addAction(QStringLiteral("获取文件"));
  btnRunReport = pnlCmd->addAction(QStringLiteral("执行报表"));
  btnRunReport->setMenu(pmReports);
  btnCommand = pnlCmd->addAction(QStringLiteral("执行命令"));
  btnRunReport->setVisible(false);
  btnCommand->setVisible(false);
  for (QAction* a : {btnExecuteScript, btnExportExcel})
    if (auto* b = qobject_cast<QToolButton*>(pnlCmd->widgetForAction(a)))
      b->setPopupMode(QToolButton::InstantPopup);
  btnSelect->setEnabled(false);
  btnExecuteScript->setEnabled(false);
  pnlCmd->hide();
  connect(btnSelect, &QAction::triggered, &h, &TStudioHandler::SelectInstance);
  // The three execute entries differ only in the TQueryCommand passed to the handler.
  connect(DATAPACK1, &QAction::triggered, this, [&h] { h.Execute(TQueryCommand::DataPack); });
  connect(n_executeCommand, &QAction::triggered, this, [&h] { h.Execute(TQueryCommand::Execute); });
  connect(n_ExecProc, &QAction::triggered, this,
          [&h] { h.Execute(TQueryCommand::StoredProcedure); });
  connect(BtnAttachFiles, &QAction::triggered, &h, &TStudioHandler::Upload);
  connect(BtnNote, &QAction::triggered, &h, &TStudioHandler::Download);

  actExecuteKey = new QAction(this);
  // F5 and Ctrl+Return both run the plain Execute command, the same as 执行命令.
  actExecuteKey->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence("Ctrl+Return")});
  addAction(actExecuteKey);
  connect(actExecuteKey, &QAction::triggered, this, [&h] { h.Execute(TQueryCommand::Execute); });
  actCancel = new QAction(QStringLiteral("取消"), this);
  actCancel->setShortcut(QKeySequence(Qt::Key_Escape));
  addAction(actCancel);
  // Esc ends a connect on its way first, else the active window's request.
  connect(actCancel, &QAction::triggered, &h, [&h] {
    if (h.Connecting())
      h.CancelConnects();
    else
      h.CancelActive();
  });
  // Ctrl+W closes the current tab through CloseTabAt, so the handler can still refuse; with no
  // tabs the index is -1 and nothing happens.
  actCloseTab = new QAction(this);
  actCloseTab->setShortcut(QKeySequence("Ctrl+W"));
  addAction(actCloseTab);
  connect(actCloseTab, &QAction::triggered, this,
          [this] { CloseTabAt(PageCommand->currentIndex()); });
}

void TFrmStudioMain::BuildCentre() {
  // The left pane stacks the small server toolbar over the server tree; the query tabs fill the
  // right.
  auto* left = new QWidget;
  tbTree = new QToolBar(left);
  tbTree->setObjectName("tbTree");
  TvMain = new QTreeWidget(left);
  TvMain->setObjectName("TvMain");
  TvMain->setHeaderHidden(true);
  TvMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TvMain->setSelectionBehavior(QAbstractItemView::SelectRows);
  TvMain->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(tbTree);
  leftLayout->addWidget(TvMain);
  BtnConnect = tbTree->addAction(QStringLiteral("快速连接"));
  btnReconnect = tbTree->addAction(QStringLiteral("重连"));
  btnReconnect->setToolTip(QStringLiteral("重新连接"));
  BtnNew = tbTree->addAction(QStringLiteral("断开"));
  BtnNew->setToolTip(QStringLiteral("断开与服务器端的连接"));
  RzToolButton2 = tbTree->addAction(QStringLiteral("管理"));
  RzToolButton2->setToolTip(QStringLiteral("服务器管理"));

  PageCommand = new QTabWidget;
  PageCommand->setObjectName("PageCommand");
  // The close button on each tab goes to CloseTabAt, the same path as Ctrl+W.
  PageCommand->setTabsClosable(true);
  PageCommand->setDocumentMode(true);
  auto* splitter = new QSplitter;
  splitter->addWidget(left);
  splitter->addWidget(PageCommand);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({220, 800});
  setCentralWidget(splitter);

  statusBar()->addWidget(new QLabel(QApplication::applicationDisplayName()));
  pnlRecordInfo = new QLabel;
  pnlRecordInfo->setObjectName("pnlRecordInfo");
  statusBar()->addWidget(pnlRecordInfo, 1);
  // The connecting panel stays hidden until ShowConnecting gets at least one id.
  pnlConnecting = new QWidget;
  pnlConnecting->setObjectName("pnlConnecting");
  lblConnecting = new QLabel(pnlConnecting);
  lblConnecting->setObjectName("lblConnecting");
  btnCancelConnect = new QPushButton(QStringLiteral("取消"), pnlConnecting);
  btnCancelConnect->setObjectName("btnCancelConnect");
  auto* connectingLayout = new QHBoxLayout(pnlConnecting);
  connectingLayout->setContentsMargins(0, 0, 0, 0);
  connectingLayout->addWidget(lblConnecting);
  connectingLayout->addWidget(btnCancelConnect);
  statusBar()->addPermanentWidget(pnlConnecting);
  pnlConnecting->hide();

  TStudioHandler& h = *handler_;
  connect(BtnConnect, &QAction::triggered, &h, &TStudioHandler::QuickConnect);
  connect(btnCancelConnect, &QPushButton::clicked, &h, &TStudioHandler::CancelConnects);
  connect(btnReconnect, &QAction::triggered, &h, &TStudioHandler::Reconnect);
  connect(BtnNew, &QAction::triggered, &h, &TStudioHandler::DisconnectSelected);
  // The manager opens on whatever server id the connect dialog currently holds.
  connect(RzToolButton2, &QAction::triggered, this, [this] { ShowConfig(connect_->ServerId()); });
  connect(TvMain, &QTreeWidget::itemClicked, &h, &TStudioHandler::TreeClicked);
  connect(PageCommand, &QTabWidget::currentChanged, &h, &TStudioHandler::TabChanged);
  connect(PageCommand, &QTabWidget::tabCloseRequested, this, &TFrmStudioMain::CloseTabAt);
}

void TFrmStudioMain::BuildContextMenus() {
  TStudioHandler& h = *handler_;
  pmQuery = new QMenu(this);
  pmQueryNew = pmQuery->addAction(QStringLiteral("新建查询(&Q)"));
  pmQueryReconnect = pmQuery->addAction(QStringLiteral("重新连接"));
  pmQueryReconnect->setShortcut(QKeySequence("Ctrl+R"));
  pmQueryDisconnect = pmQuery->addAction(QStringLiteral("断开连接"));
  // Added to the window as well, so Ctrl+R works without the menu being open.
  addAction(pmQueryReconnect);
  connect(pmQueryNew, &QAction::triggered, &h, &TStudioHandler::NewQuery);
  connect(pmQueryReconnect, &QAction::triggered, &h, &TStudioHandler::Reconnect);
  connect(pmQueryDisconnect, &QAction::triggered, &h, &TStudioHandler::DisconnectSelected);
  connect(TvMain, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Right-clicking a node makes it current; on empty space the current node is kept, and the
    // three commands are disabled only when there is no current node at all.
    if (QTreeWidgetItem* item = TvMain->itemAt(at)) TvMain->setCurrentItem(item);
    const bool selected = TvMain->currentItem() != nullptr;
    for (QAction* a : {pmQueryNew, pmQueryReconnect, pmQueryDisconnect}) a->setEnabled(selected);
    pmQuery->popup(TvMain->viewport()->mapToGlobal(at));
  });

  pmFieldSet = new QMenu(this);
  n_fieldSet = pmFieldSet->addAction(QStringLiteral("表格属性..."));
  n_saveFieldSet = pmFieldSet->addAction(QStringLiteral("保存当前表格属性"));
  n_deleteFieldSet = pmFieldSet->addAction(QStringLiteral("删除当前表格属性"));
  pmFieldSet->addSeparator();
  n_selectAll = pmFieldSet->addAction(QStringLiteral("选择所有数据"));
  n_copydata = pmFieldSet->addAction(QStringLiteral("复制数据"));
  n_exportSelectData = pmFieldSet->addAction(QStringLiteral("选择区域另存为"));
  n_fixedWidth = pmFieldSet->addAction(QStringLiteral("固定宽度"));
  // Created and named but kept hidden.
  n_fixedWidth->setVisible(false);
  connect(n_selectAll, &QAction::triggered, this, &TFrmStudioMain::SelectAllRows);
  connect(n_copydata, &QAction::triggered, this, &TFrmStudioMain::CopySelection);
}

void TFrmStudioMain::BindTabCommands() {
  TQueryTabCommands& c = *tabCommands_;
  // The bookmarks menu is handed over to the bookmark actions.
  c.Tools().BookmarkActions().SetMenu(mnuBookmarks);
  connect(n_addBookmark, &QAction::triggered, &c, &TQueryTabCommands::AddBookmark);
  connect(n_organizeBookmarks, &QAction::triggered, &c, &TQueryTabCommands::ManageBookmarks);
  connect(btnUpdate, &QAction::triggered, &c, &TQueryTabCommands::UpdateBookmark);
  connect(n_variables, &QAction::triggered, &c.Tools(), &scr::TStudioTools::ShowVariables);
  connect(N_ExcelCommon, &QAction::triggered, &c, &TQueryTabCommands::ExportAll);
  connect(n_exportSelectData, &QAction::triggered, &c, &TQueryTabCommands::ExportSelection);
  connect(n_fieldSet, &QAction::triggered, &c, &TQueryTabCommands::EditFieldSettings);
  connect(n_saveFieldSet, &QAction::triggered, &c, &TQueryTabCommands::SaveFieldSettings);
  connect(n_deleteFieldSet, &QAction::triggered, &c, &TQueryTabCommands::DeleteFieldSettings);
}

void TFrmStudioMain::NameActions() {
  // Each pointer gets the object name given beside it; the list relies on all these objects
  // already existing.
  const std::pair<QObject*, const char*> names[] = {
      {mnuFile, "mnuFile"},
      {mnuView, "mnuView"},
      {mnuBookmarks, "mnuBookmarks"},
      {mnuTools, "mnuTools"},
      {mnuHelp, "mnuHelp"},
      {n_connect, "n_connect"},
      {n_open, "n_open"},
      {n_Save, "n_Save"},
      {n_addTab, "n_addTab"},
      {n_exit, "n_exit"},
      {n_toolbar, "n_toolbar"},
      {n_statusbar, "n_statusbar"},
      {n_addBookmark, "n_addBookmark"},
      {n_organizeBookmarks, "n_organizeBookmarks"},
      {n_variables, "n_variables"},
      {n_reportPassword, "n_reportPassword"},
      {n_help, "n_help"},
      {n_about, "n_about"},
      {DATAPACK1, "DATAPACK1"},
      {n_executeCommand, "n_executeCommand"},
      {n_ExecProc, "n_ExecProc"},
      {N_ExcelCommon, "N_ExcelCommon"},
      {n_exportChart, "n_exportChart"},
      {pmQueryNew, "pmQueryNew"},
      {pmQueryReconnect, "pmQueryReconnect"},
      {pmQueryDisconnect, "pmQueryDisconnect"},
      {n_fieldSet, "n_fieldSet"},
      {n_saveFieldSet, "n_saveFieldSet"},
      {n_deleteFieldSet, "n_deleteFieldSet"},
      {n_selectAll, "n_selectAll"},
      {n_copydata, "n_copydata"},
      {n_exportSelectData, "n_exportSelectData"},
      {n_fixedWidth, "n_fixedWidth"},
      {btnNewQuery, "btnNewQuery"},
      {btnSave, "btnSave"},
      {btnUpdate, "btnUpdate"},
      {BtnRefresh, "BtnRefresh"},
      {btnStyle, "btnStyle"},
      {btnExit, "btnExit"},
      {btnReportDefine, "btnReportDefine"},
      {btnBatchAnalysis, "btnBatchAnalysis"},
      {btnSelect, "btnSelect"},
      {btnExecuteScript, "btnExecuteScript"},
      {btnExportExcel, "btnExportExcel"},
      {BtnAttachFiles, "BtnAttachFiles"},
      {BtnNote, "BtnNote"},
      {btnRunReport, "btnRunReport"},
      {btnCommand, "btnCommand"},
  };
  for (const auto& [object, name] : names) object->setObjectName(name);
  // The buttons of the two toolbars carry their commands' names. The tree's small
  // toolbar keeps its hints, which differ from its captions.
  for (QToolBar* bar : {tbMain, pnlCmd})
    for (QAction* action : bar->actions())
      if (QWidget* button = bar->widgetForAction(action); button && !action->objectName().isEmpty())
        button->setObjectName(action->objectName());
  // Style entries are named n_style0, n_style1 and so on, matching the tags given to
  // SetChartStyle.
  for (int i = 0; i < pmStyle->actions().size(); ++i)
    pmStyle->actions()[i]->setObjectName(QStringLiteral("n_style%1").arg(i));
}

void TFrmStudioMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // showEvent fires on every show; the flag limits the setup below to the first one.
  if (shownOnce_) return;
  shownOnce_ = true;
  reportMenus_->BuildReportMenus();
  // Setting the application property scr_no_startup_connect to true skips the startup timer.
  if (!qApp->property("scr_no_startup_connect").toBool()) handler_->StartUpTimer();
}

void TFrmStudioMain::closeEvent(QCloseEvent* event) {
  // The close is always accepted after Shutdown; nothing here can keep the window open.
  handler_->Shutdown();
  event->accept();
}

void TFrmStudioMain::ExitIfNoTextFocus() {
  // inherits also matches subclasses, so any line or text editor with focus keeps Ctrl+X for
  // cutting.
  QWidget* focus = QApplication::focusWidget();
  if (focus && (focus->inherits("QLineEdit") || focus->inherits("QPlainTextEdit") ||
                focus->inherits("QTextEdit")))
    return;
  close();
}

// ---- the view ----

void TFrmStudioMain::SetStatus(const QString& text) {
  pnlRecordInfo->setText(text);
}

QString TFrmStudioMain::InstanceText() const {
  return cmbInstance->currentText();
}

void TFrmStudioMain::SetInstanceItems(const QStringList& items, const QString& current) {
  // After addItems the box shows the first item; setEditText then shows current, and when current
  // is also in the list it becomes the current index, so items {a, b} with current b selects index
  // 1, while current c only sets the text.
  cmbInstance->clear();
  cmbInstance->addItems(items);
  cmbInstance->setEditText(current);
  if (const int at = items.indexOf(current); at >= 0) cmbInstance->setCurrentIndex(at);
}

void TFrmStudioMain::SetQueryControlsEnabled(bool enabled) {
  cmbInstance->setEnabled(enabled);
  btnSelect->setEnabled(enabled);
  btnExecuteScript->setEnabled(enabled);
}

void TFrmStudioMain::ShowQueryToolbar(bool visible) {
  pnlCmd->setVisible(visible);
}

void TFrmStudioMain::AddServerNode(const QString& id) {
  // The node text and the role both start as the id; only the text changes later.
  auto* item = new QTreeWidgetItem(TvMain, {id});
  item->setData(0, kServerRole, id);
}

void TFrmStudioMain::RemoveServerNode(const QString& id) {
  // Top-level nodes only; matching is by the stored id, not the shown text.
  for (int i = 0; i < TvMain->topLevelItemCount(); ++i)
    if (TvMain->topLevelItem(i)->data(0, kServerRole).toString() == id)
      delete TvMain->takeTopLevelItem(i);
}

QString TFrmStudioMain::SelectedServer() const {
  const QTreeWidgetItem* item = TvMain->currentItem();
  // A current node that is not selected counts as none, giving an empty string.
  return item && item->isSelected() ? item->data(0, kServerRole).toString() : QString();
}

// Every top-level node with the id is made current and selected in turn.
void TFrmStudioMain::SelectServer(const QString& id) {
  for (int i = 0; i < TvMain->topLevelItemCount(); ++i)
    if (TvMain->topLevelItem(i)->data(0, kServerRole).toString() == id) {
      TvMain->setCurrentItem(TvMain->topLevelItem(i));
      TvMain->topLevelItem(i)->setSelected(true);
    }
}

void TFrmStudioMain::MarkServerConnected(const QString& id, bool connected) {
  for (int i = 0; i < TvMain->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = TvMain->topLevelItem(i);
    if (item->data(0, kServerRole).toString() != id) continue;
    // A disconnected server gets the placeholder colour and the suffix; the role keeps the bare
    // id, so later lookups still match.
    item->setForeground(0, connected ? palette().text() : palette().placeholderText());
    item->setText(0, connected ? id : id + QStringLiteral(" (未连接)"));
  }
}

TQueryWindow* TFrmStudioMain::WindowOf(const Face& face) const {
  // A null face gives nullptr, and value() also gives nullptr for a face with no window.
  return face ? windows_.value(face.get()) : nullptr;
}

void TFrmStudioMain::OpenQueryWindow(const Face& face, const QString& caption) {
  // One window per face, registered before the signals are connected so the handler's per-face
  // calls can find it.
  auto* window = new TQueryWindow(face);
  windows_.insert(face.get(), window);
  // The grid's menu and Ctrl+C, also on the grouped view.
  for (QTableView* grid : {window->grid->View(), window->grid->GroupedView()}) {
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, window, grid](QPoint at) {
      // The field menu opens only when the grid's model holds a table.
      if (window->grid->Model()->Table()) pmFieldSet->popup(grid->viewport()->mapToGlobal(at));
    });
    auto* copy = new QAction(grid);
    copy->setShortcut(QKeySequence::Copy);
    // WidgetShortcut keeps this Ctrl+C on the grid, so the editor keeps its own copy key.
    copy->setShortcutContext(Qt::WidgetShortcut);
    grid->addAction(copy);
    connect(copy, &QAction::triggered, this, &TFrmStudioMain::CopySelection);
  }
  connect(window, &TQueryWindow::CancelRequested, handler_.get(), &TStudioHandler::CancelActive);
  const int index = PageCommand->addTab(window, caption);
  // The new tab becomes current and its editor takes the focus.
  PageCommand->setCurrentIndex(index);
  window->editor->setFocus();
}

void TFrmStudioMain::CloseQueryWindow(const Face& face) {
  // take removes the entry, so a second call for the same face does nothing.
  TQueryWindow* window = windows_.take(face.get());
  if (!window) return;
  PageCommand->removeTab(PageCommand->indexOf(window));
  // deleteLater defers the destruction to the event loop.
  window->deleteLater();
}

void TFrmStudioMain::CloseTabAt(int index) {
  // Indexes that hold no query window, including -1, are ignored.
  auto* window = qobject_cast<TQueryWindow*>(PageCommand->widget(index));
  if (!window) return;
  const Face face = window->Face();
  // The handler may refuse; then the tab stays open.
  if (!handler_->CloseTab(face)) return;
  CloseQueryWindow(face);
}

TFrmStudioMain::Face TFrmStudioMain::ActiveFace() const {
  const TQueryWindow* window = ActiveWindow();
  return window ? window->Face() : nullptr;
}

TQueryWindow* TFrmStudioMain::ActiveWindow() const {
  return qobject_cast<TQueryWindow*>(PageCommand->currentWidget());
}

int TFrmStudioMain::TabCount() const {
  return PageCommand->count();
}

int TFrmStudioMain::TabIndex(const Face& face) const {
  // Unknown faces give -1, since indexOf gets nullptr.
  return PageCommand->indexOf(WindowOf(face));
}

void TFrmStudioMain::SetCaption(const Face& face, const QString& caption) {
  if (TQueryWindow* w = WindowOf(face)) PageCommand->setTabText(PageCommand->indexOf(w), caption);
}

QString TFrmStudioMain::EditorText(const Face& face) const {
  const TQueryWindow* w = WindowOf(face);
  return w ? w->editor->toPlainText() : QString();
}

void TFrmStudioMain::AddMessage(const Face& face, const QString& text) {
  if (TQueryWindow* w = WindowOf(face)) w->messages->appendPlainText(text);
}

void TFrmStudioMain::ClearMessages(const Face& face) {
  if (TQueryWindow* w = WindowOf(face)) w->messages->clear();
}

void TFrmStudioMain::ShowPage(const Face& face, TResultPage page, bool visible) {
  // The result page enum is cast to an index for Page(); its widget's tab is shown or hidden.
  if (TQueryWindow* w = WindowOf(face))
    w->pages->setTabVisible(w->pages->indexOf(w->Page(static_cast<int>(page))), visible);
}

void TFrmStudioMain::BringToFront(const Face& face, TResultPage page) {
  if (TQueryWindow* w = WindowOf(face)) {
    // The page is unhidden before it is made current.
    QWidget* widget = w->Page(static_cast<int>(page));
    w->pages->setTabVisible(w->pages->indexOf(widget), true);
    w->pages->setCurrentWidget(widget);
  }
}

void TFrmStudioMain::SetRecordInfo(const Face& face, const QString& text) {
  if (TQueryWindow* w = WindowOf(face)) w->recordInfo->setText(text);
}

void TFrmStudioMain::ShowTable(const Face& face,
                               const std::shared_ptr<const scr::ResultTable>& table,
                               TQueryCommand command) {
  TQueryWindow* w = WindowOf(face);
  if (!w) return;
  w->grid->SetTable(table);
  // The look is applied only when the face has display settings: Execute resolves column looks
  // only, every other command columns and grid.
  if (face->displaySettings) {
    const TLookScope scope =
        command == TQueryCommand::Execute ? TLookScope::Columns : TLookScope::ColumnsAndGrid;
    w->grid->ApplyLook(ResolveGridLook(*face->displaySettings, *table, scope));
  }
}

void TFrmStudioMain::ClearChart(const Face& face) {
  // Drawing empty chart data clears the chart.
  if (TQueryWindow* w = WindowOf(face)) w->chart->Draw(scr::TChartData{});
}

void TFrmStudioMain::ShowProgress(const Face& face, bool visible, qint64 elapsedMs, qint64 bytes,
                                  qint64 bytesTotal, TTransferDirection direction) {
  // The direction reaches the window as a flag that is true for sending.
  if (TQueryWindow* w = WindowOf(face))
    w->ShowProgress(visible, elapsedMs, bytes, bytesTotal,
                    direction == TTransferDirection::Sending);
}

void TFrmStudioMain::ShowConnecting(const QStringList& ids) {
  // An empty list hides the panel; the label text is still set.
  pnlConnecting->setVisible(!ids.isEmpty());
  lblConnecting->setText(QStringLiteral("正在连接 ") + ids.join(QStringLiteral(", ")) +
                         QStringLiteral(" …"));
}

std::optional<TConnectChoice> TFrmStudioMain::AskConnect(const QString& id) {
  connect_->Prepare(id);
  // Cancelling gives nullopt; on accept the server id, user name and password are taken from the
  // dialog.
  if (connect_->exec() != QDialog::Accepted) return std::nullopt;
  return TConnectChoice{connect_->ServerId(), connect_->txtUserName->text(),
                        connect_->txtPassword->text()};
}

bool TFrmStudioMain::AskLogin(const QString& server, const QString& instance, QString& user,
                              QString& password) {
  login_->SetTarget(server, instance);
  // On cancel user and password are left untouched and false is returned.
  if (login_->exec() != QDialog::Accepted) return false;
  LoginTexts(user, password);
  return true;
}

void TFrmStudioMain::LoginTexts(QString& user, QString& password) const {
  user = login_->txtUserName->text();
  password = login_->txtPassword->text();
}

void TFrmStudioMain::SetLoginUser(const QString& user) {
  login_->txtUserName->setText(user);
}

void TFrmStudioMain::AddSelectableServer(const QString& id) {
  serverSelect_->AddServer(id);
}

void TFrmStudioMain::ShowConfig(const QString& id) {
  // The dialog lives only for this call.
  TConfigDialog dialog(config_, this);
  dialog.Open(id);
}

std::optional<TUploadChoice> TFrmStudioMain::AskUpload() {
  if (putFile_->exec() != QDialog::Accepted) return std::nullopt;
  // The file name and document id are trimmed before being returned.
  return TUploadChoice{putFile_->txtFilename->text().trimmed(),
                       putFile_->txtDocID->text().trimmed(), putFile_->LoadMode()};
}

std::optional<TDownloadChoice> TFrmStudioMain::AskDownload() {
  if (getFile_->exec() != QDialog::Accepted) return std::nullopt;
  return TDownloadChoice{getFile_->txtDocID->text().trimmed(),
                         getFile_->txtFilename->text().trimmed()};
}

void TFrmStudioMain::SetDocumentId(const QString& id) {
  // Both file dialogs are given the same document id.
  putFile_->txtDocID->setText(id);
  getFile_->txtDocID->setText(id);
}

// ---- commands of the window itself ----

void TFrmStudioMain::OpenScript() {
  TQueryWindow* w = ActiveWindow();
  if (!w) return;
  // The file dialog starts in the workbench scripts folder.
  const QString path = desktop_->PickOpenFile(
      QString(), QString::fromStdString(scr::TWorkbenchFolders::Instance().Folder("scripts")),
      kScriptFilter);
  if (path.isEmpty()) return;
  TScriptFile script;
  // On a load failure the editor text is left as it was.
  if (!script.Load(path)) {
    desktop_->ShowMessage(QStringLiteral("无法读取文件: ") + path, TMessageKind::Error);
    return;
  }
  w->editor->setPlainText(script.Text());
  // The encoding and path are remembered on the window so SaveScript can keep the encoding when
  // writing back to the same file.
  w->setProperty("scriptEncoding", script.IsGb18030() ? "gb18030" : "utf-8");
  w->setProperty("scriptPath", path);
}

void TFrmStudioMain::SaveScript() {
  TQueryWindow* w = ActiveWindow();
  if (!w) return;
  QString path =
      desktop_->PickSaveFile(QString(), w->property("scriptPath").toString(), kScriptFilter);
  if (path.isEmpty()) return;
  // A name without a suffix gets .sql, so q1 becomes q1.sql.
  if (QFileInfo(path).suffix().isEmpty()) path += ".sql";
  TScriptFile script;
  // The GB18030 flag is passed as true only when saving to the path the script was loaded from and
  // that file was GB18030; any other path gets false.
  const bool samePath = path == w->property("scriptPath").toString();
  script.SetText(w->editor->toPlainText(),
                 samePath && w->property("scriptEncoding").toString() == "gb18030");
  if (!script.Save(path)) {
    desktop_->ShowMessage(QStringLiteral("无法写入文件: ") + path, TMessageKind::Error);
    return;
  }
  // The path is stored only after a successful save.
  w->setProperty("scriptPath", path);
}

void TFrmStudioMain::SetChartStyle(int tag) {
  TQueryWindow* w = ActiveWindow();
  // The style is ignored when there is no active tab, the instance box is blank, or the chart has
  // not been drawn.
  if (!w || cmbInstance->currentText().trimmed().isEmpty() || !w->chart->IsDrawn()) return;
  w->chart->SetMarkStyle(scr::MarkStyleFromTag(tag));
}

void TFrmStudioMain::SelectAllRows() {
  TQueryWindow* w = ActiveWindow();
  // Selects the grid that is currently shown, which may be the plain or the grouped view.
  if (w && !cmbInstance->currentText().trimmed().isEmpty()) w->grid->ShownView()->selectAll();
}

void TFrmStudioMain::CopySelection() {
  // Needs a non-blank instance box and an active tab.
  if (cmbInstance->currentText().trimmed().isEmpty() || !ActiveWindow()) return;
  scr::TGridMenu::CopySelection(*ActiveWindow()->grid, this);
}

void TFrmStudioMain::ShowAbout() {
  TAboutBox box(this);
  box.exec();
}

void TFrmStudioMain::OpenHelp() {
  // The help file is looked up from the application directory.
  const QString path = QString::fromStdString(
      scr::HelpDocument(QApplication::applicationDirPath().toStdString()).string());
  // A missing file gives a warning with the path, and nothing is opened.
  if (!QFile::exists(path)) {
    desktop_->ShowMessage(QStringLiteral("找不到帮助文件: ") + path, TMessageKind::Warning);
    return;
  }
  desktop_->OpenWithDesktop(path);
}
