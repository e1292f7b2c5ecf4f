/*
 * Connects the main window's report buttons and three report menus to a TReportFramework made on
 * first use, and runs what it builds on the active query window. Every start passes
 * StartOnActiveWindow, which points the framework's query at the active window's server and opens
 * its instance first. The modal flows hand their SQL to RunReportSql, which sends one report
 * statement and shows table, chart and timing. Each execute of the non-modal command dialog
 * becomes a ScriptRun in runs_. NextStatement sends its statements one by one, and EndScript
 * removes the run, re-enables the dialog and sends any after-script it held.
 */
#include "workbench/ui/ReportMenus.h"

#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include "workbench/core/CommandRequest.h"
#include "workbench/core/DesktopFace.h"
#include "workbench/core/ReportPassword.h"
#include "workbench/core/ServerReportQuery.h"
#include "workbench/core/StudioConfig.h"
#include "workbench/core/WorkbenchFolders.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/reports/ReportDefineCollection.h"
#include "workbench/reports/ReportRunPlan.h"
#include "workbench/reports/ScriptComposer.h"
#include "workbench/ui/BatchAnalysis.h"
#include "workbench/ui/EditPasswordCommands.h"
#include "workbench/ui/FrmStudioMain.h"
#include "workbench/ui/LookupPopup.h"
#include "workbench/ui/QueryWindow.h"
#include "workbench/ui/ReportChartView.h"
#include "workbench/ui/ReportConditionDialog.h"
#include "workbench/ui/ReportFramework.h"
#include "workbench/ui/ReportMenuBuilder.h"

namespace scr {

// One execute of a command dialog: its statements, the next one to send, and the
// clock of the whole run. A dialog that closes (or is replaced) ends its run after
// the statement on its way; its after-script waits for that end.
struct TReportMenus::ScriptRun {
  Face face;
  std::shared_ptr<TReportDefine> report;
  QPointer<QObject> dialog;
  std::vector<TPlannedStatement> statements;
  // This is the index of the statement to send next, incremented before the request goes out. With
  // three statements it reads 0, 1, 2; at 3 the run ends.
  size_t next = 0;
  QElapsedTimer clock;
  // Set by OnClosed. NextStatement checks it before each send, so the statement on its way
  // finishes but no further one goes.
  bool closed = false;
  // Held by OnClosed while the run lasts. EndScript calls it.
  std::function<void()> afterScript;
};

namespace {

void ShowWithMenu(QToolBar* bar, QAction* button, QMenu* menu,
                  QToolButton::ToolButtonPopupMode mode) {
  button->setMenu(menu);
  button->setVisible(true);
  // widgetForAction gives nullptr when the action is not on the bar, so the popup mode is then
  // left alone.
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(button))) b->setPopupMode(mode);
}

const QString kWindowBusy = QStringLiteral("当前查询窗口的命令正在执行，请稍候再执行!");

QString TimingLine(qint64 elapsedMs) {
  return QStringLiteral("执行命令成功，用时") + SecondsText(elapsedMs) + QStringLiteral("秒(s)");
}

}  // namespace

// Parented to the window, so it is deleted with it. pmCommands_ is the window's child too.
TReportMenus::TReportMenus(TFrmStudioMain& window, TStudioConfig& config)
    : QObject(&window), window_(window), config_(config), pmCommands_(new QMenu(&window)) {
  // The faces of 执行报表 and 执行命令 choose from the report list; their arrows
  // open the menus.
  ShowWithMenu(window.pnlCmd, window.btnRunReport, window.pmReports, QToolButton::MenuButtonPopup);
  // MenuButtonPopup lets a click on the face trigger the action while the arrow opens the menu.
  // The batch button at 405 only opens its menu.
  ShowWithMenu(window.pnlCmd, window.btnCommand, pmCommands_, QToolButton::MenuButtonPopup);
  ShowWithMenu(window.tbMain, window.btnBatchAnalysis, window.pmBatch, QToolButton::InstantPopup);
  window.btnReportDefine->setVisible(true);
  window.BtnRefresh->setEnabled(true);
  window.n_reportPassword->setEnabled(true);
  connect(window.btnRunReport, &QAction::triggered, this, &TReportMenus::SelectAndRun);
  connect(window.btnCommand, &QAction::triggered, this, &TReportMenus::SelectAndOpen);
  connect(window.btnReportDefine, &QAction::triggered, this, &TReportMenus::ShowReportDefine);
  connect(window.BtnRefresh, &QAction::triggered, this, &TReportMenus::BuildReportMenus);
  connect(window.n_reportPassword, &QAction::triggered, this, &TReportMenus::ChangeEditPassword);
}

TReportMenus::~TReportMenus() = default;

// Made on first use, so the scripts folder is read only when a report action is first taken. The
// signals and both callbacks are connected just once, here.
TReportFramework& TReportMenus::Framework() {
  if (framework_ == nullptr) {
    framework_ = std::make_unique<TReportFramework>(
        window_.Desktop(), TWorkbenchFolders::Instance().Folder("scripts"), &window_);
    connect(framework_.get(), &TReportFramework::ReportsChanged, this,
            &TReportMenus::BuildReportMenus);
    // The non-modal condition dialog is the command menu's.
    framework_->OnExecute = [this](QObject* dialog, const QString& sql) {
      RunReportScript(sql, dialog);
    };
    // When a run started by that dialog is still going, it is marked closed and the after-script
    // waits for EndScript. Otherwise the after-script is sent now.
    framework_->OnClosed = [this](QObject* dialog, std::function<void()> sendAfterScript) {
      for (const auto& run : runs_) {
        if (run->dialog != dialog) continue;
        run->closed = true;
        run->afterScript = std::move(sendAfterScript);
        return;
      }
      sendAfterScript();
    };
    connect(framework_.get(), &TReportFramework::AfterScriptFailed, this,
            &TReportMenus::ShowAfterScriptFailure);
  }
  return *framework_;
}

// Each menu lists only the reports whose flag is set. Report items run modally, command items open
// the non-modal dialog, batch items start a batch analysis.
void TReportMenus::BuildReportMenus() {
  const TReportDefineCollection& reports = Framework().Reports();
  TReportMenuBuilder::Fill(window_.pmReports, reports, &TReportDefine::findvisible,
                           [this](const std::string& id, const QString&) { RunReportItem(id); });
  TReportMenuBuilder::Fill(pmCommands_, reports, &TReportDefine::cmdvisible,
                           [this](const std::string& id, const QString&) { OpenCommandItem(id); });
  TReportMenuBuilder::Fill(
      window_.pmBatch, reports, &TReportDefine::batvisible,
      [this](const std::string& id, const QString& caption) { RunBatchItem(id, caption); });
}

// Steps, in order: an instance must be named, a query tab is made when none exists, and the active
// face must be ready and not busy. Then the query is set and the instance opened, and next runs
// only when it opened.
void TReportMenus::StartOnActiveWindow(std::function<void(const Face& face)> next, bool whileBusy) {
  if (window_.InstanceText().trimmed().isEmpty()) {
    window_.Desktop().ShowMessage(QStringLiteral("请选择具体的实例!"));
    return;
  }
  if (window_.TabCount() == 0) window_.Handler().NewQuery();
  const Face face = window_.ActiveFace();
  if (face == nullptr || !window_.Handler().ServerReady(face)) return;
  // A command dialog may open while the window runs a command, as long as no
  // login has to go out first; its executes wait for that run.
  if (face->busy && !(whileBusy && face->InstanceOpen(window_.InstanceText().trimmed()))) {
    window_.SetStatus(kWindowBusy);
    return;
  }
  // The query is set before EnsureInstance, so the framework's lists and lookups go to this
  // window's server.
  Framework().SetQuery(std::make_shared<TServerReportQuery>(face->server));
  window_.Handler().EnsureInstance(face, [next, face](bool opened) {
    if (opened) next(face);
  });
}

void TReportMenus::RunReportItem(const std::string& reportid) {
  // An unknown id ends here quietly, before any window check.
  if (Framework().Reports().FindReport(reportid) == nullptr) return;
  StartOnActiveWindow(
      [this, reportid](const Face& face) { RunReportSql(face, Framework().BuildById(reportid)); });
}

void TReportMenus::SelectAndRun() {
  StartOnActiveWindow(
      [this](const Face& face) { RunReportSql(face, Framework().SelectAndBuild()); });
}

void TReportMenus::OpenCommandItem(const std::string& reportid) {
  std::shared_ptr<TReportDefine> report = Framework().Reports().FindReport(reportid);
  if (report == nullptr) return;
  StartOnActiveWindow(
      [this, report](const Face&) {
        Framework().SetCurrentReport(report);
        Framework().OpenConditions();
      },
      true);
}

void TReportMenus::SelectAndOpen() {
  StartOnActiveWindow([this](const Face&) { Framework().SelectAndOpen(); }, true);
}

// The login user name takes the place of the user id in the SQL, through ScriptComposer.
QString TReportMenus::WithUserId(const QString& sql) const {
  QString user, password;
  window_.LoginTexts(user, password);
  return QString::fromStdString(
      ScriptComposer::ReplaceUserId(sql.toStdString(), user.toStdString()));
}

void TReportMenus::SetEditorText(const Face& face, const QString& text) {
  if (TQueryWindow* w = window_.WindowOf(face)) w->editor->setPlainText(text);
}

// Empty SQL (the dialog was cancelled), a closed window or a busy face end this without a message.
// The current report is taken now, so the result is shown with the report that was built.
void TReportMenus::RunReportSql(const Face& face, const QString& built) {
  TQueryWindow* w = window_.WindowOf(face);
  if (built.trimmed().isEmpty() || w == nullptr || face->busy) return;
  const std::shared_ptr<TReportDefine> report = Framework().CurrentReportShared();
  QElapsedTimer clock;
  clock.start();
  const QString sql = WithUserId(built);
  SetEditorText(face, sql);
  window_.SetStatus(QString());
  window_.ClearMessages(face);
  const std::optional<std::string> statement = TReportRunPlan::ReportStatement(sql.toStdString());
  // No statement found: the message is shown and RunFinished is still emitted, so listeners learn
  // the run has ended.
  if (!statement) {
    window_.AddMessage(face, QStringLiteral("报表脚本中没有查询语句!"));
    window_.BringToFront(face, TResultPage::Messages);
    emit RunFinished();
    return;
  }
  window_.BringToFront(face, TResultPage::Messages);
  // The grid stays disabled while the request runs. The callback looks the window up again and
  // enables the grid whether or not the request settled.
  w->grid->setEnabled(false);
  window_.Handler().RunRequest(
      face, TRequestKind::SelectPackage, *statement,
      [this, face, report, clock](const TCommandOutcome& outcome, bool settled) {
        if (TQueryWindow* shown = window_.WindowOf(face)) shown->grid->setEnabled(true);
        // An unsettled request shows nothing but still emits RunFinished.
        if (settled) {
          if (outcome.code == 0 && outcome.table != nullptr) {
            ShowReportResult(face, report, outcome, clock.elapsed());
            window_.ShowPage(face, TResultPage::Result, true);
          } else {
            ShowFailure(face, outcome.errorText);
          }
          window_.ShowPage(face, TResultPage::Messages, true);
        }
        emit RunFinished();
      });
}

void TReportMenus::ShowFailure(const Face& face, const QString& error) {
  window_.AddMessage(face, QStringLiteral("Execute command occur error!") + error);
  window_.BringToFront(face, TResultPage::Messages);
  window_.ShowPage(face, TResultPage::Result, false);
  window_.ShowPage(face, TResultPage::Chart, false);
}

void TReportMenus::ShowReportResult(const Face& face, const std::shared_ptr<TReportDefine>& report,
                                    const TCommandOutcome& outcome, qint64 elapsedMs) {
  window_.AddMessage(face, TimingLine(elapsedMs));
  face->shownTable = outcome.table;
  face->packageSet = outcome.table;
  // The report's display settings shape this grid and the window's next commands.
  face->displaySettings = report;
  face->conditionSummary = Framework().ConditionSummary();
  // Everything the report sets but the font colours and the automatic widths.
  window_.ShowTable(face, outcome.table, TQueryCommand::DataPack);
  window_.SetRecordInfo(face,
                        QStringLiteral("记录数:") + QString::number(outcome.table->RowCount()));
  // Pairs the report with its table for later use by the window.
  face->shownReport = {report, outcome.table};
  window_.ClearChart(face);
  window_.ShowPage(face, TResultPage::Chart, false);
  // The chart is drawn off the thread; its page shows once a chart was drawn.
  if (TQueryWindow* w = window_.WindowOf(face); w != nullptr && report != nullptr)
    w->chart->DrawReport(*report, outcome.table);
  window_.BringToFront(face, TResultPage::Result);
  if (report != nullptr)
    window_.SetCaption(face, face->server->id + ":" + face->instance + ":" +
                                 QString::fromStdString(report->reportcaption) +
                                 QStringLiteral("-查询"));
}

void TReportMenus::RecreateGrid(const Face& face) {
  if (TQueryWindow* w = window_.WindowOf(face)) w->grid->Reset();
  face->shownTable = nullptr;
}

// The face is the one active at execute time. A busy face refuses the execute with the status
// line, and nothing is queued.
void TReportMenus::RunReportScript(const QString& sql, QObject* dialog) {
  const Face face = window_.ActiveFace();
  if (face == nullptr || !window_.Handler().ServerReady(face)) return;
  if (face->busy) {
    window_.SetStatus(kWindowBusy);
    return;
  }
  SetEditorText(face, sql);
  // The editor shows the text even when it is blank; blank text then starts nothing.
  if (sql.trimmed().isEmpty()) return;
  auto run = std::make_shared<ScriptRun>();
  run->face = face;
  run->report = Framework().CurrentReportShared();
  run->dialog = dialog;
  // Registered before the instance opens, so a dialog closed during the login is found by OnClosed
  // and its after-script waits.
  runs_.push_back(run);
  // A sender that is not a condition dialog is skipped here and in EndScript.
  if (auto* conditions = qobject_cast<TReportConditionDialog*>(dialog))
    conditions->SetRunning(true);
  window_.Handler().EnsureInstance(face, [this, run, sql](bool opened) {
    // Even without an open instance, EndScript runs, so the dialog is re-enabled and a held
    // after-script is sent.
    if (!opened || window_.WindowOf(run->face) == nullptr) {
      EndScript(run);
      return;
    }
    // The clock starts after the login and spans the whole run, so each timing line counts from
    // the first statement. Statements taking 1 s and 2 s report 1 s and 3 s.
    run->clock.start();
    window_.SetStatus(QString());
    window_.ClearMessages(run->face);
    // Two "go" lines in a row leave an empty statement: it is not sent.
    for (TPlannedStatement& planned :
         TReportRunPlan::CommandStatements(WithUserId(sql).toStdString()))
      if (!QString::fromStdString(planned.sql).trimmed().isEmpty())
        run->statements.push_back(std::move(planned));
    NextStatement(run);
  });
}

// Called again from each request's callback, so statements go strictly one after another. It ends
// the run when the dialog closed, all were sent, or the window is gone.
void TReportMenus::NextStatement(std::shared_ptr<ScriptRun> run) {
  const Face& face = run->face;
  if (run->closed || run->next >= run->statements.size() || window_.WindowOf(face) == nullptr) {
    EndScript(run);
    return;
  }
  const TPlannedStatement& planned = run->statements[run->next++];
  // A kSelectPackage statement replaces the grid and shows its own SQL in the editor. Any other
  // statement runs as ExecSql and only adds a message.
  const bool rows = planned.request == TStatementRequest::kSelectPackage;
  if (rows) {
    RecreateGrid(face);
    SetEditorText(face, QString::fromStdString(planned.sql));
    window_.BringToFront(face, TResultPage::Messages);
  }
  window_.Handler().RunRequest(
      face, rows ? TRequestKind::SelectPackage : TRequestKind::ExecSql, planned.sql,
      [this, run, rows](const TCommandOutcome& outcome, bool settled) {
        const Face& face = run->face;
        // A request that did not settle ends the run; later statements are not sent.
        if (!settled) {
          EndScript(run);
          return;
        }
        if (rows && outcome.code == 0 && outcome.table != nullptr) {
          ShowReportResult(face, run->report, outcome, run->clock.elapsed());
          window_.ShowPage(face, TResultPage::Result, true);
        } else if (rows) {
          ShowFailure(face, outcome.errorText);
        } else {
          if (outcome.code == 0)
            window_.AddMessage(face, TimingLine(run->clock.elapsed()));
          else
            window_.Desktop().ShowMessage(
                QStringLiteral("命令执行错误，具体错误信息为: ") + outcome.errorText,
                TMessageKind::Error);
          window_.ShowPage(face, TResultPage::Result, false);
          window_.ShowPage(face, TResultPage::Chart, false);
        }
        window_.ShowPage(face, TResultPage::Messages, true);
        NextStatement(run);
      });
}

void TReportMenus::EndScript(const std::shared_ptr<ScriptRun>& run) {
  // Removed first, so a dialog closing from now on gets its after-script sent at once by OnClosed.
  std::erase(runs_, run);
  // Only the dialog that started the run may execute again: a newer one keeps
  // its own state.
  if (auto* conditions = qobject_cast<TReportConditionDialog*>(run->dialog.data()))
    conditions->SetRunning(false);
  // The held after-script is cleared before it is called, so it runs at most once.
  if (run->afterScript) std::exchange(run->afterScript, nullptr)();
  emit RunFinished();
}

// The failure goes to the window active now, which may not be the one the dialog ran on.
void TReportMenus::ShowAfterScriptFailure(const QString& statement, const QString& reason) {
  const Face face = window_.ActiveFace();
  if (face == nullptr) return;
  window_.AddMessage(face, QStringLiteral("后置任务执行错误: ") + statement);
  window_.AddMessage(face, reason);
  window_.BringToFront(face, TResultPage::Messages);
}

void TReportMenus::RunBatchItem(const std::string& reportid, const QString& caption) {
  // When the framework already has a server query, its server and connection state are reused.
  if (const auto query = std::dynamic_pointer_cast<TServerReportQuery>(Framework().Query())) {
    StartBatch(query->Server()->Bridge().IsConnected(), reportid, caption);
    return;
  }
  const QString id = window_.SelectedServer();
  const std::shared_ptr<TServerInfo> server =
      id.isEmpty() ? nullptr : window_.Handler().Servers().Find(id);
  if (server == nullptr) {
    window_.Desktop().ShowMessage(QStringLiteral("请先选择一台服务器!"));
    return;
  }
  // A connected server keeps its connection: its query windows' instances stay open.
  if (server->Bridge().IsConnected() && server->HandshakeDone()) {
    Framework().SetQuery(std::make_shared<TServerReportQuery>(server));
    StartBatch(true, reportid, caption);
    return;
  }
  // Otherwise the next ConnectFinished is awaited. The connection sits in a shared_ptr so the
  // lambda can disconnect itself, even on failure, and it fires once per click.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(&window_.Handler(), &TStudioHandler::ConnectFinished, this,
                        [this, connection, server, reportid, caption](bool connected) {
                          disconnect(*connection);
                          if (!connected || !server->HandshakeDone()) return;
                          Framework().SetQuery(std::make_shared<TServerReportQuery>(server));
                          StartBatch(true, reportid, caption);
                        });
  window_.Handler().Reconnect();
}

void TReportMenus::StartBatch(bool connected, const std::string& reportid, const QString& caption) {
  // Made on the first batch and kept for later ones.
  if (batch_ == nullptr)
    batch_ = std::make_unique<TBatchAnalysis>(config_, window_.Desktop(), *window_.ServerSelect(),
                                              &window_);
  batch_->Run(connected, Framework(), caption, reportid);
}

// The designer opens only after the edit password is accepted. The menus are rebuilt afterwards.
void TReportMenus::ShowReportDefine() {
  const TReportPassword password(config_.WritePath().toStdString());
  if (!CheckEditPassword(password, window_.Desktop(), &window_)) return;
  Framework().ShowReportList();
  BuildReportMenus();
}

void TReportMenus::ChangeEditPassword() {
  const TReportPassword password(config_.WritePath().toStdString());
  // The configuration in memory is written back on later saves: it takes the new
  // password too, or a later save would bring the old one back.
  if (SetEditPassword(password, window_.Desktop(), &window_))
    config_.SetReportPassword(password.Stored());
}

}  // namespace scr
