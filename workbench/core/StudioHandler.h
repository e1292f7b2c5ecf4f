#pragma once
// The logic behind the workbench's main window: connecting, reconnecting and
// dropping servers, opening and closing query windows, choosing instances and
// running the query windows' commands and document transfers on each server's
// request thread, with progress after 300 ms and a cancel. The window reaches it
// through one call per command; it reaches the window through TStudioView.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "workbench/core/CommandRunner.h"
#include "workbench/core/ConnectHandler.h"
#include "workbench/core/ExecutorHandler.h"
#include "workbench/core/StudioConfig.h"
#include "workbench/core/StudioView.h"

class TDesktopFace;

class TStudioHandler : public QObject {
  Q_OBJECT

 public:
  using Face = std::shared_ptr<TExecuteFace>;
  static constexpr int kProgressDelayMs = 300;
  static constexpr int kStartUpDelayMs = 300;

  TStudioHandler(TStudioConfig& config, TStudioView& view, TDesktopFace& desktop,
                 QObject* parent = nullptr);
  ~TStudioHandler() override;

  TConnectHandler& Servers() { return servers_; }
  TExecutorHandler& Executors() { return executors_; }

  // The one-shot quick connect after the window was shown.
  void StartUpTimer();
  void StopStartUpTimer() { startUp_.stop(); }

  void QuickConnect();  // BtnConnectClick
  // Ends every connect that is on its way (取消 of "正在连接 …").
  void CancelConnects();
  bool Connecting() const { return !connecting_.empty(); }
  // Connects to id with the stored login, without the dialog, and opens one query
  // window (--connect).
  void ConnectTo(const QString& id);
  void Reconnect();           // btnReconnectClick
  void DisconnectSelected();  // BtnNewClick
  void NewQuery();            // n_addTabClick
  void TabChanged();          // PageCommandChange
  // Asks before cancelling the window's running request; false keeps the tab.
  bool CloseTab(const Face& face);  // PageCommandClose
  void SelectInstance();            // btnSelectClick
  void TreeClicked();
  void Execute(TQueryCommand command);
  void Upload();    // BtnAttachFilesClick
  void Download();  // BtnNoteClick
  // Report runs in a query window. The instance of the instance box is opened on
  // the window's connection, asking for a login when it is not open yet; then()
  // follows once, false when the login was cancelled, opening failed (the window
  // says so) or the window went away.
  void EnsureInstance(const Face& face, std::function<void(bool opened)> then);
  // Sends one request as the window's own (busy state, progress, cancel); when
  // the connection had to be made again, the login is asked for and the request
  // sent once more. done gets the outcome, settled false when a cancel, a lost
  // connection or a cancelled login ended it (the window says so) or the window
  // went away.
  using RequestDone = std::function<void(const TCommandOutcome& outcome, bool settled)>;
  void RunRequest(const Face& face, TRequestKind kind, std::string sql, RequestDone done);

  // Cancels the active window's running request (取消, Esc).
  void CancelActive();
  // At the window's close: cancels everything and says goodbye per window.
  void Shutdown();

  bool IsBusy(const Face& face) const { return face && face->busy; }
  // False, with the reason on the status line, when the window's server has not
  // shaken hands (a command would be skipped).
  bool ServerReady(const Face& face);

 signals:
  // After a quick connect that opened a window (--connect) or any change the
  // window may want to follow; tests wait on these.
  void ConnectFinished(bool connected);
  void CommandFinished();

 private:
  enum class Transfer { None, Upload, Download };
  struct Running {
    Face face;
    QElapsedTimer clock;
    int64_t bytesAtStart = 0;
    int64_t announcedAtStart = 0;
    Transfer transfer = Transfer::None;
    std::shared_ptr<std::atomic<int64_t>> done;
    std::shared_ptr<std::atomic<int64_t>> total;
  };

  struct ConnectResult {
    bool connected = false;
    bool certificateRejected = false;  // the service's TLS certificate was not accepted
    bool handshake = false;
    QString failure;      // why the connect or the handshake failed
    QString openFailure;  // why the instance did not open
    QString instanceLines;
    bool opened = false;
    QString instance;
  };
  void ConnectAttempt(const QString& previousId);
  // Connects a new record on its request thread; preferred: the instance to open
  // (else the first listed).
  void StartConnect(const TConnectChoice& choice, const QString& preferred, bool fromCommandLine);
  void ConnectDone(TServerInfo* server, const TConnectChoice& choice, const ConnectResult& result,
                   bool fromCommandLine);
  void ReconnectServer(const std::shared_ptr<TServerInfo>& server, bool reportState);
  void CommandDone(const Face& face, TQueryCommand command, TRequestKind kind,
                   const QString& instance, const TCommandOutcome& outcome);
  void TransferDone(const Face& face, Transfer transfer, const QString& instance,
                    const TCommandOutcome& outcome);
  bool IsConnecting(const QString& id) const;
  void ShowConnecting();
  std::shared_ptr<TServerInfo> SelectedServerRecord() const;
  Face ActiveCommandFace() const;  // with a non-blank instance box; else null
  // The login for the window's next request: nothing to open, a login to open, or
  // nothing when the user cancelled.
  std::optional<TLogin> LoginFor(const Face& face, bool& cancelled);
  void Begin(const Face& face, Transfer transfer = Transfer::None);
  void End(const Face& face);
  // What every finished request shows first: a cancel, a lost connection, a failed
  // login. False when that ended the command. forCommand: the captions and message
  // page of the query commands, else of the document commands.
  bool Settle(const Face& face, const TCommandOutcome& outcome, const QString& instance,
              bool forCommand, const std::function<void()>& retry);
  void ShowCancelled(const Face& face);
  void TickProgress();
  void RemoveWindowsOf(const std::shared_ptr<TServerInfo>& server);
  bool Alive(const Face& face) const;

  TStudioConfig& config_;
  TStudioView& view_;
  TDesktopFace& desktop_;
  TConnectHandler servers_;
  TExecutorHandler executors_;
  QTimer startUp_;
  QTimer progress_;
  std::vector<Running> running_;
  // Records whose first connect is on its way, and those whose connect was
  // cancelled but has not come back yet.
  std::vector<std::shared_ptr<TServerInfo>> connecting_;
  std::vector<std::shared_ptr<TServerInfo>> cancelledConnects_;
  QString lastConnectId_;
  bool shutDown_ = false;
};
