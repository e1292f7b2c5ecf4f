/*
 * The main window is a view over the TQBFramework it owns. It builds the menus, toolbar, tree,
 * lists, worker table and console, and forwards each command action to a framework slot. It also
 * implements the calls the framework makes back: rebuilding trees and lists, enabling commands,
 * switching pages, running dialogs and showing prompts. Console lines and state changes come back
 * through framework signals. Tree items carry their kind and collection index as item data, which
 * TreeSelectionChanged passes to the framework.
 */
#include "manager/ui/FrmDocServerMgr.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

#include "manager/core/ConsoleLog.h"
#include "manager/core/QBFramework.h"
#include "manager/core/ServiceCtrl.h"
#include "manager/core/WorkerTableModel.h"
#include "manager/ui/AboutBox.h"
#include "manager/ui/FrmParamSet.h"
#include "manager/ui/InstanceDialog.h"
#include "manager/ui/Prompter.h"
#include "manager/ui/UserInfoDialog.h"
#include "platform/IniFile.h"
#include "serverconf/RegRecord.h"

namespace scr {
namespace {

// kKindRole holds a TreeNode kind as an int, and kIndexRole holds the item's position in its
// collection. The roots set no index, so it reads back as 0.
constexpr int kKindRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;

QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

// Images 0 to 3 of the tree: instances root, instance, users root, account.
QIcon TreeImage(int image) {
  // The index must be 0 to 3, matching the four entries.
  const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_DriveHDIcon, QStyle::SP_FileIcon,
                                            QStyle::SP_DirHomeIcon,
                                            QStyle::SP_FileDialogContentsView};
  return QApplication::style()->standardIcon(pixmaps[image]);
}

// The lists are flat, so no root decoration is drawn.
QTreeWidget* MakeList(const QStringList& columns) {
  auto* list = new QTreeWidget;
  list->setRootIsDecorated(false);
  list->setHeaderLabels(columns);
  list->setAlternatingRowColors(true);
  return list;
}

}  // namespace

TFrmDocServerMgr::TFrmDocServerMgr(const std::string& servicePath,
                                   std::unique_ptr<TServiceCtrl> ctrl,
                                   const FrameworkTimings& timings, QWidget* parent)
    : QMainWindow(parent) {
  setWindowTitle(QString::fromUtf8(kCaption));
  // The framework is built before any action, because every connection below targets
  // framework_.get(), and the worker table view takes its model from it.
  framework_ =
      std::make_unique<TQBFramework>(servicePath, std::move(ctrl), *this,
                                     QApplication::applicationDirPath().toStdString(), timings);
  BuildActions();
  BuildMenus();
  BuildToolBar();
  BuildCentre();
  BuildStatusBar();
  // Connected before Start, so lines and state changes emitted while starting reach the console
  // and status bar.
  connect(framework_.get(), &TQBFramework::consoleLineAdded, this,
          &TFrmDocServerMgr::AppendConsoleLine);
  connect(framework_.get(), &TQBFramework::serviceStateChanged, this,
          &TFrmDocServerMgr::UpdateStatus);
  RestoreGeometry();
  framework_->Start();
  // Fills the status bar once, whether or not Start emitted a state change.
  UpdateStatus();
}

TFrmDocServerMgr::~TFrmDocServerMgr() = default;

// One command can have several actions, one per menu, popup or toolbar placement. Each is
// recorded, so SetCommandEnabled switches every copy; kAddUser, for example, gets three.
QAction* TFrmDocServerMgr::Command(MgrCommand command, const QString& text,
                                   void (TQBFramework::*slot)()) {
  auto* action = new QAction(text, this);
  connect(action, &QAction::triggered, framework_.get(), slot);
  commandActions_[command].push_back(action);
  return action;
}

void TFrmDocServerMgr::BuildActions() {
  actExit_ = new QAction(QStringLiteral("退出"), this);
  actExit_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_Q)});
  actExit_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  connect(actExit_, &QAction::triggered, this, &QWidget::close);
  actParams_ = new QAction(QStringLiteral("服务器参数设定"), this);
  actParams_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  connect(actParams_, &QAction::triggered, framework_.get(), &TQBFramework::ParamSet);
  actHelp_ = new QAction(QStringLiteral("打开帮助文档"), this);
  connect(actHelp_, &QAction::triggered, framework_.get(), &TQBFramework::OpenHelp);
  actAbout_ = new QAction(QStringLiteral("关于数据服务器..."), this);
  actAbout_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  connect(actAbout_, &QAction::triggered, framework_.get(), &TQBFramework::About);

  // F5 and Delete are window shortcuts without menu entries. Delete goes through DeleteSelected,
  // which acts on the framework's current selection.
  auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
  connect(refresh, &QShortcut::activated, framework_.get(), &TQBFramework::RefreshNow);
  auto* remove = new QShortcut(QKeySequence::Delete, this);
  connect(remove, &QShortcut::activated, this, &TFrmDocServerMgr::DeleteSelected);
}

void TFrmDocServerMgr::BuildMenus() {
  QMenu* system = menuBar()->addMenu(QStringLiteral("系统(&F) "));
  QAction* start =
      Command(MgrCommand::kStartService, QStringLiteral("启动服务器"), &TQBFramework::StartService);
  start->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5));
  system->addAction(start);
  system->addAction(
      Command(MgrCommand::kStopService, QStringLiteral("停止服务器"), &TQBFramework::StopService));
  system->addSeparator();
  system->addAction(actExit_);

  QMenu* security = menuBar()->addMenu(QStringLiteral("安全(&U) "));
  security->addAction(
      Command(MgrCommand::kAddUser, QStringLiteral("添加用户"), &TQBFramework::AddUser));
  security->addAction(
      Command(MgrCommand::kEditUser, QStringLiteral("编辑用户"), &TQBFramework::EditUser));
  security->addAction(
      Command(MgrCommand::kDeleteUser, QStringLiteral("删除用户"), &TQBFramework::DeleteUser));

  QMenu* params = menuBar()->addMenu(QStringLiteral("参数(&P) "));
  params->addAction(actParams_);

  QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
  help->addAction(actHelp_);
  help->addSeparator();
  help->addAction(actAbout_);

  treePopup_ = new QMenu(this);
  QAction* newInstance =
      Command(MgrCommand::kNewInstance, QStringLiteral("新增实例"), &TQBFramework::NewInstance);
  newInstance->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
  // The popup is hidden most of the time, so on its own it would not let Ctrl+Alt+A fire.
  addAction(newInstance);  // window-wide
  treePopup_->addAction(newInstance);
  treePopup_->addAction(
      Command(MgrCommand::kEditInstance, QStringLiteral("编辑实例"), &TQBFramework::EditInstance));
  treePopup_->addAction(Command(MgrCommand::kDeleteInstance, QStringLiteral("删除实例"),
                                &TQBFramework::DeleteInstance));
  treePopup_->addSeparator();
  treePopup_->addAction(
      Command(MgrCommand::kAddUser, QStringLiteral("添加用户"), &TQBFramework::AddUser));
  treePopup_->addAction(
      Command(MgrCommand::kEditUser, QStringLiteral("编辑用户"), &TQBFramework::EditUser));
  treePopup_->addAction(
      Command(MgrCommand::kDeleteUser, QStringLiteral("删除用户"), &TQBFramework::DeleteUser));
}

void TFrmDocServerMgr::BuildToolBar() {
  QToolBar* bar = addToolBar(QStringLiteral("工具栏"));
  bar->setObjectName(QStringLiteral("mainToolBar"));
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  QStyle* s = style();
  auto add = [&](QAction* action, QStyle::StandardPixmap icon) {
    action->setIcon(s->standardIcon(icon));
    bar->addAction(action);
  };
  // The toolbar makes its own actions with shorter texts and icons, and Command registers them
  // beside the menu ones.
  add(Command(MgrCommand::kStopService, QStringLiteral("停止服务"), &TQBFramework::StopService),
      QStyle::SP_MediaStop);
  add(Command(MgrCommand::kStartService, QStringLiteral("启动服务"), &TQBFramework::StartService),
      QStyle::SP_MediaPlay);
  bar->addSeparator();
  add(Command(MgrCommand::kNewInstance, QStringLiteral("新增实例"), &TQBFramework::NewInstance),
      QStyle::SP_FileDialogNewFolder);
  add(Command(MgrCommand::kEditInstance, QStringLiteral("修改实例"), &TQBFramework::EditInstance),
      QStyle::SP_FileDialogDetailedView);
  add(Command(MgrCommand::kDeleteInstance, QStringLiteral("删除实例"),
              &TQBFramework::DeleteInstance),
      QStyle::SP_TrashIcon);
  bar->addSeparator();
  add(Command(MgrCommand::kAddUser, QStringLiteral("添加用户"), &TQBFramework::AddUser),
      QStyle::SP_DialogYesButton);
  add(Command(MgrCommand::kDeleteUser, QStringLiteral("删除用户"), &TQBFramework::DeleteUser),
      QStyle::SP_DialogNoButton);
  add(Command(MgrCommand::kEditUser, QStringLiteral("编辑用户"), &TQBFramework::EditUser),
      QStyle::SP_FileDialogInfoView);
  bar->addSeparator();
  bar->addAction(actExit_);
}

void TFrmDocServerMgr::BuildCentre() {
  treeMain_ = new QTreeWidget;
  treeMain_->setObjectName(QStringLiteral("TreeMain"));
  treeMain_->setHeaderHidden(true);
  treeMain_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The two roots persist for the window's lifetime; only their children are replaced, so
  // instanceRoot_ and userRoot_ stay valid.
  instanceRoot_ = new QTreeWidgetItem(treeMain_, {QStringLiteral("数据库实例")});
  instanceRoot_->setIcon(0, TreeImage(0));
  instanceRoot_->setData(0, kKindRole, int(TreeNode::kInstanceRoot));
  userRoot_ = new QTreeWidgetItem(treeMain_, {QStringLiteral("用户信息")});
  userRoot_->setIcon(0, TreeImage(2));
  userRoot_->setData(0, kKindRole, int(TreeNode::kUserRoot));
  connect(treeMain_, &QTreeWidget::itemSelectionChanged, this,
          &TFrmDocServerMgr::TreeSelectionChanged);
  // A click (mouse up) rebuilds the lists also when the node was selected already.
  connect(treeMain_, &QTreeWidget::itemClicked, this, &TFrmDocServerMgr::TreeSelectionChanged);
  connect(treeMain_, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { treePopup_->popup(treeMain_->viewport()->mapToGlobal(at)); });
  connect(treeMain_, &QTreeWidget::itemDoubleClicked, this, &TFrmDocServerMgr::EditSelected);
  // The filter turns Return and Enter on the tree into an edit.
  treeMain_->installEventFilter(this);

  lvInstance_ =
      MakeList({QStringLiteral("序号"), QStringLiteral("实例名称"), QStringLiteral("服务器"),
                QStringLiteral("数据库名"), QStringLiteral("备注")});
  lvInstance_->setObjectName(QStringLiteral("lvInstance"));
  lvUser_ = MakeList({QStringLiteral("序号"), QStringLiteral("用户名"), QStringLiteral("备注")});
  lvUser_->setObjectName(QStringLiteral("lvUser"));
  lvProcessInfo_ = new QTableView;
  lvProcessInfo_->setObjectName(QStringLiteral("lvProcessInfo"));
  lvProcessInfo_->setModel(&framework_->WorkerTable());
  lvProcessInfo_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvProcessInfo_->verticalHeader()->setVisible(false);
  lvProcessInfo_->horizontalHeader()->setStretchLastSection(true);

  pages_ = new QTabWidget;
  pages_->addTab(lvInstance_, QStringLiteral("数据库实例"));
  pages_->addTab(lvUser_, QStringLiteral("用户信息"));
  pages_->addTab(lvProcessInfo_, QStringLiteral("任务请求情况"));
  // The user list's tab button is hidden, so that page cannot be picked from the tab bar.
  pages_->setTabVisible(1, false);

  console_ = new QPlainTextEdit;
  console_->setObjectName(QStringLiteral("richEditMainMsg"));
  console_->setReadOnly(true);
  // Once kMaxLines blocks are reached, the oldest lines drop off the top.
  console_->setMaximumBlockCount(TConsoleLog::kMaxLines);
  console_->setContextMenuPolicy(Qt::CustomContextMenu);
  console_->installEventFilter(this);
  connect(console_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu;
    menu.addAction(QStringLiteral("复制"), console_, &QPlainTextEdit::copy);
    menu.addAction(QStringLiteral("全选"), console_, &QPlainTextEdit::selectAll);
    // Clears both the widget and the framework's console record, so a later rebuild does not bring
    // the lines back.
    menu.addAction(QStringLiteral("清除"), this, [this] {
      console_->clear();
      framework_->ClearConsole();
    });
    menu.exec(console_->viewport()->mapToGlobal(at));
  });
  bottomPages_ = new QTabWidget;
  bottomPages_->addTab(console_, QStringLiteral("控制台信息"));

  rightSplitter_ = new QSplitter(Qt::Vertical);
  rightSplitter_->addWidget(pages_);
  rightSplitter_->addWidget(bottomPages_);
  rightSplitter_->setStretchFactor(0, 3);
  // A 3 to 2 stretch gives the pages three fifths of any extra height.
  rightSplitter_->setStretchFactor(1, 2);
  mainSplitter_ = new QSplitter(Qt::Horizontal);
  mainSplitter_->addWidget(treeMain_);
  mainSplitter_->addWidget(rightSplitter_);
  mainSplitter_->setStretchFactor(1, 1);
  // Initial widths only; RestoreGeometry then applies any saved splitter state.
  mainSplitter_->setSizes({220, 700});
  setCentralWidget(mainSplitter_);
}

void TFrmDocServerMgr::BuildStatusBar() {
  statusFolder_ = new QLabel;
  statusPort_ = new QLabel;
  statusBackend_ = new QLabel;
  statusState_ = new QLabel;
  statusBar()->addWidget(statusFolder_, 1);
  statusBar()->addPermanentWidget(statusPort_);
  statusBar()->addPermanentWidget(statusBackend_);
  statusBar()->addPermanentWidget(statusState_);
}

void TFrmDocServerMgr::UpdateStatus() {
  TQBFramework& f = *framework_;
  statusFolder_->setText(QStringLiteral("服务目录: ") + Q(f.Folders().root.string()));
  // Read only: loading the record would write a missing conf.ini.
  const IniFile conf(f.Folders().paramFile);
  statusPort_->setText(QStringLiteral("端口: ") +
                       Q(conf.ReadString(TRegRecord::kSection, "TransPort", "6081")));
  statusBackend_->setText(QStringLiteral("控制方式: ") + Q(f.ServiceCtrl().BackendName()));
  // A non-empty not-installed text takes the place of the running state.
  const QString missing = f.NotInstalledText();
  if (!missing.isEmpty())
    statusState_->setText(missing);
  else
    statusState_->setText(f.ServiceRunning() ? QStringLiteral("服务状态: 运行")
                                             : QStringLiteral("服务状态: 停止"));
}

void TFrmDocServerMgr::TreeSelectionChanged() {
  // rebuilding_ ignores the selection signals raised while the trees are rebuilt or the user root
  // is selected by code, so the framework is not re-entered during its own updates.
  if (rebuilding_) return;
  QTreeWidgetItem* item = treeMain_->currentItem();
  const auto selected = treeMain_->selectedItems();
  // A current item without any selection, as after a deselect, is ignored.
  if (!item || selected.isEmpty()) return;
  framework_->TreeClicked(
      {TreeNode::Kind(item->data(0, kKindRole).toInt()), item->data(0, kIndexRole).toInt()});
}

// Double-click and Enter both come here. The target is the framework's stored selection, not the
// item under the mouse.
void TFrmDocServerMgr::EditSelected() {
  const TreeNode node = framework_->Selection();
  if (node.kind == TreeNode::kInstance) framework_->EditInstance();
  if (node.kind == TreeNode::kUser) framework_->EditUser();
}

void TFrmDocServerMgr::DeleteSelected() {
  const TreeNode node = framework_->Selection();
  if (node.kind == TreeNode::kInstance) framework_->DeleteInstance();
  if (node.kind == TreeNode::kUser) framework_->DeleteUser();
}

bool TFrmDocServerMgr::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && watched == console_) {
    // Ctrl+A belongs to the window ("关于数据服务器..."), not to the console.
    auto* key = static_cast<QKeyEvent*>(event);
    // Filtering the override keeps the console from claiming the key, so the window's shortcut
    // fires instead.
    if (key->matches(QKeySequence::SelectAll)) return true;
  }
  if (event->type() == QEvent::KeyPress && watched == treeMain_) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The key is consumed, so the tree does not also act on it.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      EditSelected();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TFrmDocServerMgr::AppendConsoleLine(const QString& line) {
  QScrollBar* bar = console_->verticalScrollBar();
  // Follows new lines only when already at the bottom; otherwise the old position is put back. For
  // example, a value of 120 with a maximum of 400 stays at 120 after the append.
  const bool atBottom = bar->value() >= bar->maximum();
  const int keep = bar->value();
  console_->appendPlainText(TConsoleLog::Shown(line));
  if (atBottom)
    bar->setValue(bar->maximum());
  else
    bar->setValue(keep);
}

void TFrmDocServerMgr::ShowInfo(const QString& text) {
  TPrompter::Info(this, text);
}

void TFrmDocServerMgr::ShowError(const QString& text) {
  TPrompter::Warn(this, text);
}

bool TFrmDocServerMgr::ConfirmWarning(const QString& text) {
  return TPrompter::Ask(this, text, /*warning=*/true);
}

void TFrmDocServerMgr::SetCommandEnabled(MgrCommand command, bool enabled) {
  // A command with no registered actions yields an empty list, so nothing happens.
  for (QAction* action : commandActions_.value(command)) action->setEnabled(enabled);
}

void TFrmDocServerMgr::ShowPage(MgrPage page) {
  switch (page) {
    case MgrPage::kInstances:
      pages_->setCurrentWidget(lvInstance_);
      break;
    case MgrPage::kUsers:
      pages_->setCurrentWidget(lvUser_);
      break;
    case MgrPage::kProcessInfo:
      pages_->setCurrentWidget(lvProcessInfo_);
      break;
  }
}

void TFrmDocServerMgr::RebuildInstanceTree() {
  rebuilding_ = true;
  // takeChildren detaches every child and qDeleteAll frees them. The new items store indexes 0 to
  // Count-1, matching positions in the collection.
  qDeleteAll(instanceRoot_->takeChildren());
  TInstanceCollection& instances = framework_->Instances();
  for (int i = 0; i < instances.Count(); ++i) {
    auto* item = new QTreeWidgetItem(instanceRoot_, {Q(instances.At(i)->name)});
    item->setIcon(0, TreeImage(1));
    item->setData(0, kKindRole, int(TreeNode::kInstance));
    item->setData(0, kIndexRole, i);
  }
  // Only the instance root is expanded here; SelectUserRoot expands the user root.
  instanceRoot_->setExpanded(true);
  rebuilding_ = false;
}

void TFrmDocServerMgr::RebuildUserTree() {
  rebuilding_ = true;
  qDeleteAll(userRoot_->takeChildren());
  TUserInfoCollection& users = framework_->Users();
  for (int i = 0; i < users.Count(); ++i) {
    auto* item = new QTreeWidgetItem(userRoot_, {Q(users.At(i)->userName)});
    item->setIcon(0, TreeImage(3));
    item->setData(0, kKindRole, int(TreeNode::kUser));
    item->setData(0, kIndexRole, i);
  }
  rebuilding_ = false;
}

void TFrmDocServerMgr::SelectUserRoot() {
  rebuilding_ = true;
  treeMain_->setCurrentItem(userRoot_);
  userRoot_->setExpanded(true);
  rebuilding_ = false;
}

// Both lists are rebuilt in full from the collections, with a 1-based 序号 column. Each item is
// added by being created with its list as parent.
void TFrmDocServerMgr::RebuildLists() {
  lvInstance_->clear();
  TInstanceCollection& instances = framework_->Instances();
  for (int i = 0; i < instances.Count(); ++i) {
    const TInstance* item = instances.At(i);
    new QTreeWidgetItem(lvInstance_, {QString::number(i + 1), Q(item->name), Q(item->server),
                                      Q(item->database), Q(item->note)});
  }
  lvUser_->clear();
  TUserInfoCollection& users = framework_->Users();
  for (int i = 0; i < users.Count(); ++i) {
    const TUserInfo* user = users.At(i);
    new QTreeWidgetItem(lvUser_, {QString::number(i + 1), Q(user->userName), Q(user->description)});
  }
}

void TFrmDocServerMgr::SetBusy(bool busy) {
  // Override cursors stack, so each SetBusy(true) needs one matching SetBusy(false).
  if (busy)
    QApplication::setOverrideCursor(Qt::BusyCursor);
  else
    QApplication::restoreOverrideCursor();
}

bool TFrmDocServerMgr::ExecInstanceDialog(TInstance& instance, DialogMode mode) {
  TInstanceDialog dialog(instance, mode, *framework_, this);
  return dialog.exec() == QDialog::Accepted;
}

bool TFrmDocServerMgr::ExecUserDialog(TUserInfo& user, DialogMode mode) {
  TUserInfoDialog dialog(user, mode, framework_->Users(), framework_->Instances(), this);
  return dialog.exec() == QDialog::Accepted;
}

// The status bar is refreshed after the dialog closes, however it closed, because the port shown
// there is read from the same parameter file.
void TFrmDocServerMgr::ExecParamDialog() {
  TfrmParamSet dialog(framework_->Folders().paramFile, this);
  dialog.exec();
  UpdateStatus();
}

void TFrmDocServerMgr::ExecAboutBox() {
  TAboutBox box(this);
  box.exec();
}

bool TFrmDocServerMgr::OpenDocument(const QString& path) {
  // Gives false when no application could open the file.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Must run after BuildCentre, since the splitters are restored too. The 1000 by 660 size remains
// when no geometry has been saved yet.
void TFrmDocServerMgr::RestoreGeometry() {
  QSettings settings;
  resize(1000, 660);
  restoreGeometry(settings.value(QStringLiteral("main/geometry")).toByteArray());
  restoreState(settings.value(QStringLiteral("main/state")).toByteArray());
  mainSplitter_->restoreState(settings.value(QStringLiteral("main/splitter")).toByteArray());
  rightSplitter_->restoreState(settings.value(QStringLiteral("main/rightSplitter")).toByteArray());
}

// The keys match those read in RestoreGeometry, under the organization and application names set
// at startup.
void TFrmDocServerMgr::SaveGeometry() {
  QSettings settings;
  settings.setValue(QStringLiteral("main/geometry"), saveGeometry());
  settings.setValue(QStringLiteral("main/state"), saveState());
  settings.setValue(QStringLiteral("main/splitter"), mainSplitter_->saveState());
  settings.setValue(QStringLiteral("main/rightSplitter"), rightSplitter_->saveState());
}

void TFrmDocServerMgr::closeEvent(QCloseEvent* event) {
  // The wait blocks the event loop, so the wait cursor is the only sign of it. Geometry is saved
  // only afterwards.
  if (framework_->ActionBusy()) {
    // The running start or stop ends within its polls; its outcome is not needed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    framework_->WaitForIdle();
    QApplication::restoreOverrideCursor();
  }
  SaveGeometry();
  event->accept();
}

}  // namespace scr
