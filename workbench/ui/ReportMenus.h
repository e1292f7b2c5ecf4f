#pragma once
// The main window's way to the reports: the drop-downs of 执行报表, 执行命令 and
// 批量分析 built from the report collection, the runs they start in the active
// query window, 报表定义 behind the edit password and the password's change. Every
// request goes out on the connection's request thread; the window's own requests
// (opening the instance, the report's statements) show progress and can be
// cancelled as the window's commands can.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "workbench/core/CommandRunner.h"
#include "workbench/core/ExecuteFace.h"

class TFrmStudioMain;
class TStudioConfig;
class QMenu;

namespace scr {

class TBatchAnalysis;
class TReportDefine;
class TReportFramework;

class TReportMenus : public QObject {
  Q_OBJECT
 public:
  using Face = std::shared_ptr<TExecuteFace>;

  // Shows the four report buttons of the window and wires them and 刷新 and
  // 设置报表编辑密码 to the commands below.
  TReportMenus(TFrmStudioMain& window, TStudioConfig& config);
  ~TReportMenus() override;

  // The runner with the reports of the scripts folder, created on first use.
  TReportFramework& Framework();

  // Fills the three drop-downs anew from the reports in memory.
  void BuildReportMenus();
  // 执行报表: the report's condition dialog, modally; its first row-returning
  // statement is run in the active query window.
  void RunReportItem(const std::string& reportid);
  // 执行命令: the report's condition dialog stays open on top; each execute runs
  // the whole script in the active query window (RunReportScript).
  void OpenCommandItem(const std::string& reportid);
  // The faces of 执行报表 and 执行命令: the report is chosen from the report list.
  void SelectAndRun();
  void SelectAndOpen();
  // 批量分析: makes sure the runner has a connection, then the union analysis.
  void RunBatchItem(const std::string& reportid, const QString& caption);
  // Every statement of sql in order in the active query window: rows into the
  // grid, other statements executed, the timing lines counted from the start.
  // dialog: the condition dialog that executed; it may execute again once this
  // run has ended, and its closing ends the run after the statement on its way.
  void RunReportScript(const QString& sql, QObject* dialog = nullptr);
  // 报表定义: the report list in management mode once the edit password is given.
  void ShowReportDefine();
  // 工具 > 设置报表编辑密码.
  void ChangeEditPassword();

  QMenu* CommandMenu() const { return pmCommands_; }

 signals:
  // A run from a menu or the command dialog has ended (tests wait on it).
  void RunFinished();

 private:
  struct ScriptRun;
  // Steps shared by the report and command items: an instance chosen, a query
  // window with a finished handshake, the runner on its connection and the
  // instance open; then next with that window. whileBusy: also while the window
  // runs a command, when its instance is open.
  void StartOnActiveWindow(std::function<void(const Face& face)> next, bool whileBusy = false);
  void RunReportSql(const Face& face, const QString& built);
  void NextStatement(std::shared_ptr<ScriptRun> run);
  void ShowReportResult(const Face& face, const std::shared_ptr<TReportDefine>& report,
                        const TCommandOutcome& outcome, qint64 elapsedMs);
  void ShowFailure(const Face& face, const QString& error);
  QString WithUserId(const QString& sql) const;
  void SetEditorText(const Face& face, const QString& text);
  // The grid as new: no table, no sort keys, no display settings.
  void RecreateGrid(const Face& face);
  // The run's dialog may execute again; its after-script, when it closed meanwhile,
  // goes now.
  void EndScript(const std::shared_ptr<ScriptRun>& run);
  // An after-script's statement failed: on the active window's 消息 page.
  void ShowAfterScriptFailure(const QString& statement, const QString& reason);
  void StartBatch(bool connected, const std::string& reportid, const QString& caption);

  TFrmStudioMain& window_;
  TStudioConfig& config_;
  std::unique_ptr<TReportFramework> framework_;
  std::unique_ptr<TBatchAnalysis> batch_;
  QMenu* pmCommands_;
  // The command runs on their way, one per dialog at most.
  std::vector<std::shared_ptr<ScriptRun>> runs_;
};

}  // namespace scr
