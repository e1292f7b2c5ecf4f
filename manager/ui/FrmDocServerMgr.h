/*
 * Puts the manager's view interface on a Qt main window. The framework held in framework_ calls
 * the TMgrView overrides to show messages, ask questions, open dialogs and redraw the tree and
 * lists, while the accessors expose the window's controls to other code. A command can appear as
 * several QAction objects, so commandActions_ keeps a list for each MgrCommand, and
 * SetCommandEnabled has all of them to act on.
 */
#pragma once
// The manager's main window "数据服务管理工具": menus, tool bar, the tree of
// instances and accounts, their lists, the worker table, the console and the status
// bar. It holds controls only; every command goes to TQBFramework.
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <memory>

#include "manager/core/MgrView.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace scr {

class TQBFramework;
class TServiceCtrl;
struct FrameworkTimings;

// QMainWindow has to come first among the bases, because moc requires the QObject-derived base to
// be listed first for Q_OBJECT to work.
class TFrmDocServerMgr : public QMainWindow, public TMgrView {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "数据服务管理工具";

  // Builds the window and its framework (which opens the status slots; throws as
  // TQBFramework does).
  TFrmDocServerMgr(const std::string& servicePath, std::unique_ptr<TServiceCtrl> ctrl,
                   const FrameworkTimings& timings, QWidget* parent = nullptr);
  ~TFrmDocServerMgr() override;

  // Dereferences framework_ without a check, so the reference is only good while the window owns
  // its framework.
  TQBFramework& Framework() { return *framework_; }
  QTreeWidget* TreeMain() const { return treeMain_; }
  QMenu* TreePopup() const { return treePopup_; }
  QTabWidget* Pages() const { return pages_; }
  QPlainTextEdit* Console() const { return console_; }
  QTableView* WorkerTable() const { return lvProcessInfo_; }
  QTreeWidget* InstanceList() const { return lvInstance_; }
  QTreeWidget* UserList() const { return lvUser_; }
  // The controls of a command (tool bar, menu, pop-up).
  QList<QAction*> ActionsOf(MgrCommand command) const { return commandActions_.value(command); }

  // TMgrView
  void ShowInfo(const QString& text) override;
  void ShowError(const QString& text) override;
  bool ConfirmWarning(const QString& text) override;
  void SetCommandEnabled(MgrCommand command, bool enabled) override;
  void ShowPage(MgrPage page) override;
  void RebuildInstanceTree() override;
  void RebuildUserTree() override;
  void SelectUserRoot() override;
  void RebuildLists() override;
  void SetBusy(bool busy) override;
  bool ExecInstanceDialog(TInstance& instance, DialogMode mode) override;
  bool ExecUserDialog(TUserInfo& user, DialogMode mode) override;
  void ExecParamDialog() override;
  void ExecAboutBox() override;
  bool OpenDocument(const QString& path) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolBar();
  void BuildCentre();
  void BuildStatusBar();
  QAction* Command(MgrCommand command, const QString& text, void (TQBFramework::*slot)());
  void TreeSelectionChanged();
  void AppendConsoleLine(const QString& line);
  void UpdateStatus();
  void DeleteSelected();
  void EditSelected();
  void RestoreGeometry();
  void SaveGeometry();

  std::unique_ptr<TQBFramework> framework_;
  // One command may map to several actions; a command absent here has none, and ActionsOf gives an
  // empty list for it.
  QMap<MgrCommand, QList<QAction*>> commandActions_;
  QAction* actExit_ = nullptr;
  QAction* actParams_ = nullptr;
  QAction* actHelp_ = nullptr;
  QAction* actAbout_ = nullptr;
  QMenu* treePopup_ = nullptr;
  QTreeWidget* treeMain_ = nullptr;
  QTreeWidgetItem* instanceRoot_ = nullptr;
  QTreeWidgetItem* userRoot_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QTreeWidget* lvInstance_ = nullptr;
  QTreeWidget* lvUser_ = nullptr;
  QTableView* lvProcessInfo_ = nullptr;
  QTabWidget* bottomPages_ = nullptr;
  QPlainTextEdit* console_ = nullptr;
  QSplitter* mainSplitter_ = nullptr;
  QSplitter* rightSplitter_ = nullptr;
  QLabel* statusFolder_ = nullptr;
  QLabel* statusPort_ = nullptr;
  QLabel* statusBackend_ = nullptr;
  QLabel* statusState_ = nullptr;
  bool rebuilding_ = false;
};

}  // namespace scr
