/*
 * Declares the workbench's main window as one object with three roles: a QMainWindow, the
 * TStudioView that the handler drives, and the TQueryTabView. The window owns its TStudioHandler
 * through a unique_ptr. It reaches the dialogs, tab commands, report menus and analysis commands
 * through plain pointers, which its accessors either dereference or return as stored. Open query
 * windows are kept in a hash keyed by a face pointer. Widgets and actions are public fields, so
 * other code can wire them up and drive them directly.
 */
#pragma once
// TFrmStudioMain, the workbench's main window: the server tree, the query tabs, the
// toolbars, menus and context menus. Every command is one call into
// TStudioHandler; the window implements the handler's view of it.
#include <QAction>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "workbench/core/StudioHandler.h"
#include "workbench/core/StudioView.h"
#include "workbench/ui/DesktopDialogs.h"
#include "workbench/ui/QueryTabView.h"

// Forward declarations are enough because these types are only held and returned as pointers here,
// which keeps their headers out of every file that includes this one.
class TconnectDialog;
class TFrmLogin;
class TServerSelectDialog;
class TPutFileDialog;
class TGetFileDialog;
class TQueryWindow;
class TQueryTabCommands;
namespace scr {
class TAnalysisCommands;
class TReportMenus;
}  // namespace scr

class TFrmStudioMain : public QMainWindow, public TStudioView, public TQueryTabView {
  Q_OBJECT

 public:
  // desktop: the message boxes and pickers to use (tests script them); the real
  // ones when null.
  TFrmStudioMain(TStudioConfig& config, TDesktopFace* desktop = nullptr, QWidget* parent = nullptr);
  ~TFrmStudioMain() override;

  // Dereferences handler_ without a check, so this is only valid after the constructor has created
  // the handler and before destruction.
  TStudioHandler& Handler() { return *handler_; }
  TStudioConfig& Config() { return config_; }
  // Dereferences desktop_ without a check, so desktop_ must point at a live desktop whenever this
  // is called.
  TDesktopFace& Desktop() { return *desktop_; }
  // Bookmarks, variables, exports and display settings of the active tab.
  TQueryTabCommands& TabCommands() { return *tabCommands_; }
  TQueryWindow* ActiveWindow() const override;
  TQueryWindow* WindowOf(const Face& face) const;
  // A const member can still hand out a non-const reference here, because constness does not reach
  // through the stored pointers reportMenus_ and analysis_.
  scr::TReportMenus& ReportMenus() const { return *reportMenus_; }
  scr::TAnalysisCommands& Analysis() const { return *analysis_; }

  // Menus and actions, named after the commands they carry.
  QMenu *mnuFile, *mnuView, *mnuBookmarks, *mnuTools, *mnuHelp;
  QAction *n_connect, *n_open, *n_Save, *n_addTab, *n_exit;
  QAction *n_toolbar, *n_statusbar;
  QAction *n_addBookmark, *n_organizeBookmarks;
  QAction *n_variables, *n_reportPassword;
  QAction *n_help, *n_about;
  QToolBar *tbMain, *tbTree, *pnlCmd;
  QAction *btnNewQuery, *btnSave, *btnUpdate, *BtnRefresh, *btnStyle, *btnExit;
  QAction *btnReportDefine, *btnBatchAnalysis;
  QAction *BtnConnect, *btnReconnect, *BtnNew, *RzToolButton2;
  QComboBox* cmbInstance;
  QAction *btnSelect, *btnExecuteScript, *btnExportExcel, *BtnAttachFiles, *BtnNote;
  QAction *btnRunReport, *btnCommand;
  QMenu *pmExecute, *pmExport, *pmStyle, *pmQuery, *pmFieldSet, *pmReports, *pmBatch;
  QAction *DATAPACK1, *n_executeCommand, *n_ExecProc;
  QAction *N_ExcelCommon, *n_exportChart;
  QAction *pmQueryNew, *pmQueryReconnect, *pmQueryDisconnect;
  QAction *n_fieldSet, *n_saveFieldSet, *n_deleteFieldSet, *n_selectAll, *n_copydata,
      *n_exportSelectData, *n_fixedWidth;
  QAction *actCancel, *actCloseTab, *actExecuteKey;
  QTreeWidget* TvMain;
  QTabWidget* PageCommand;
  QLabel* pnlRecordInfo;
  // "正在连接 …" with 取消 while connects are on their way.
  QWidget* pnlConnecting;
  QLabel* lblConnecting;
  QPushButton* btnCancelConnect;

  // TStudioView
  void SetStatus(const QString& text) override;
  QString InstanceText() const override;
  void SetInstanceItems(const QStringList& items, const QString& current) override;
  void SetQueryControlsEnabled(bool enabled) override;
  void ShowQueryToolbar(bool visible) override;
  void AddServerNode(const QString& id) override;
  void RemoveServerNode(const QString& id) override;
  QString SelectedServer() const override;
  void SelectServer(const QString& id) override;
  void MarkServerConnected(const QString& id, bool connected) override;
  void OpenQueryWindow(const Face& face, const QString& caption) override;
  void CloseQueryWindow(const Face& face) override;
  Face ActiveFace() const override;
  int TabCount() const override;
  int TabIndex(const Face& face) const override;
  void SetCaption(const Face& face, const QString& caption) override;
  QString EditorText(const Face& face) const override;
  void AddMessage(const Face& face, const QString& text) override;
  void ClearMessages(const Face& face) override;
  void ShowPage(const Face& face, TResultPage page, bool visible) override;
  void BringToFront(const Face& face, TResultPage page) override;
  void SetRecordInfo(const Face& face, const QString& text) override;
  // The table arrives as a shared pointer to const, so the view may keep it alive past the call
  // but cannot change it.
  void ShowTable(const Face& face, const std::shared_ptr<const scr::ResultTable>& table,
                 TQueryCommand command) override;
  void ClearChart(const Face& face) override;
  void ShowProgress(const Face& face, bool visible, qint64 elapsedMs, qint64 bytes,
                    qint64 bytesTotal, TTransferDirection direction) override;
  void ShowConnecting(const QStringList& ids) override;
  std::optional<TConnectChoice> AskConnect(const QString& id) override;
  // user and password are in-out references: values travel back through them, and the bool is the
  // only other result.
  bool AskLogin(const QString& server, const QString& instance, QString& user,
                QString& password) override;
  void LoginTexts(QString& user, QString& password) const override;
  void SetLoginUser(const QString& user) override;
  void AddSelectableServer(const QString& id) override;
  void ShowConfig(const QString& id) override;
  std::optional<TUploadChoice> AskUpload() override;
  std::optional<TDownloadChoice> AskDownload() override;
  void SetDocumentId(const QString& id) override;

  TFrmLogin* Login() const { return login_; }
  TconnectDialog* ConnectDialog() const { return connect_; }
  TPutFileDialog* PutFile() const { return putFile_; }
  TGetFileDialog* GetFile() const { return getFile_; }
  TServerSelectDialog* ServerSelect() const { return serverSelect_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolbars();
  void BuildCentre();
  void BuildContextMenus();
  void BindTabCommands();
  // Object names for the language file's keys.
  void NameActions();
  void OpenScript();
  void SaveScript();
  void SetChartStyle(int tag);
  void SelectAllRows();
  void CopySelection();
  void ShowAbout();
  void OpenHelp();
  void CloseTabAt(int index);
  void ExitIfNoTextFocus();

  // Held by reference, so the window does not own the config, and the config must outlive the
  // window.
  TStudioConfig& config_;
  // Members initialise in declaration order, so realDesktop_ is already constructed when desktop_
  // is set up and can be pointed at.
  TDesktopDialogs realDesktop_;
  TDesktopFace* desktop_;
  // Members are destroyed in reverse declaration order, so the handler is destroyed while
  // realDesktop_ and config_ still exist.
  std::unique_ptr<TStudioHandler> handler_;
  // Plain pointers with no in-class initialiser, so their values come only from the constructor,
  // and the getters above return them unchanged.
  TconnectDialog* connect_;
  TFrmLogin* login_;
  TServerSelectDialog* serverSelect_;
  TPutFileDialog* putFile_;
  TGetFileDialog* getFile_;
  TQueryTabCommands* tabCommands_;
  scr::TReportMenus* reportMenus_;
  scr::TAnalysisCommands* analysis_;
  // Keyed by pointer identity, so there is at most one window per key, and two distinct objects
  // always get separate entries.
  QHash<const TExecuteFace*, TQueryWindow*> windows_;
  // The only member with an in-class initialiser, so it starts false whichever way the window is
  // constructed.
  bool shownOnce_ = false;
};
