/*
 * Runs the main window's commands: connects build a server record, do the network work on that
 * record's request thread and hand a copied result back to the GUI thread through a queued
 * invokeMethod, where a "Done" method updates the view. Query windows (faces) pass through the
 * same cycle: Begin marks the window busy and adds a Running entry for progress, the request is
 * posted under the window's id, and End clears both before the completion checks Alive and Settle.
 * Records and faces stay referenced by raw pointer in the posted lambdas, so connecting_,
 * cancelledConnects_, servers_ and the face lists must keep them until the completion has run.
 * After Shutdown, completions change nothing in the view.
 */
#include "workbench/core/StudioHandler.h"

#include <QMetaObject>

#include "workbench/core/ConnectFailure.h"
#include "workbench/core/DesktopFace.h"

namespace {

// Status texts for a server's connection state, shared by TreeClicked, DisconnectSelected,
// ReconnectServer and ShowCancelled.
const QString kConnected = QStringLiteral("服务器已连接!");
const QString kNotConnected = QStringLiteral("服务器未连接!");

}  // namespace

TStudioHandler::TStudioHandler(TStudioConfig& config, TStudioView& view, TDesktopFace& desktop,
                               QObject* parent)
    : QObject(parent), config_(config), view_(view), desktop_(desktop) {
  // Fires once, kStartUpDelayMs after StartUpTimer, and opens the connect dialog through
  // QuickConnect.
  startUp_.setSingleShot(true);
  startUp_.setInterval(kStartUpDelayMs);
  connect(&startUp_, &QTimer::timeout, this, &TStudioHandler::QuickConnect);
  // Ticks every 200 ms only while running_ holds an entry: Begin starts it and End stops it once
  // the last entry is gone.
  progress_.setInterval(200);
  connect(&progress_, &QTimer::timeout, this, &TStudioHandler::TickProgress);
}

TStudioHandler::~TStudioHandler() {
  // Shutdown returns at once when it has already run, so an explicit call at the window's close
  // followed by destruction does the work only once.
  Shutdown();
}

void TStudioHandler::StartUpTimer() {
  startUp_.start();
}

// ---- connections ----

void TStudioHandler::QuickConnect() {
  // Stopping the timer here keeps a button press made before the timer fires from opening the
  // dialog a second time.
  startUp_.stop();
  ConnectAttempt(lastConnectId_);
}

void TStudioHandler::ConnectAttempt(const QString& previousId) {
  // The dialog preselects previousId; an empty optional means the user cancelled it.
  const std::optional<TConnectChoice> choice = view_.AskConnect(previousId);
  if (!choice) {
    view_.SetStatus(QStringLiteral("服务器连接被取消！"));
    emit ConnectFinished(false);
    return;
  }
  // Remembered even when nothing is started below, so the next dialog offers the same server.
  lastConnectId_ = choice->id;
  // An empty id or a server that is already connected ends the attempt without a status message.
  if (choice->id.isEmpty() || servers_.HasServer(choice->id)) {
    emit ConnectFinished(false);
    return;
  }
  // Only records in connecting_ count; a cancelled connect that has not come back yet does not
  // block a new one for the same id.
  if (IsConnecting(choice->id)) {
    view_.SetStatus(QStringLiteral("正在连接服务器 %1，请等待连接结束或取消！").arg(choice->id));
    emit ConnectFinished(false);
    return;
  }
  StartConnect(*choice, QString(), false);
}

void TStudioHandler::ConnectTo(const QString& id) {
  // The stored instance becomes the preferred one; unlike ConnectAttempt, this path emits no
  // ConnectFinished when the server is already connected or connecting.
  const TServerSettings stored = config_.ReadServer(id, QStringLiteral("6081"));
  lastConnectId_ = id;
  if (servers_.HasServer(id) || IsConnecting(id)) return;
  StartConnect({id, stored.user, stored.password}, stored.instance.trimmed(), true);
}

bool TStudioHandler::IsConnecting(const QString& id) const {
  // Linear search by id over the connects on their way.
  return std::any_of(connecting_.begin(), connecting_.end(),
                     [&id](const auto& server) { return server->id == id; });
}

void TStudioHandler::ShowConnecting() {
  QStringList ids;
  for (const auto& server : connecting_) ids << server->id;
  view_.ShowConnecting(ids);
}

void TStudioHandler::CancelConnects() {
  if (connecting_.empty()) return;
  // The records stay alive until their connect comes back; the window forgets them now.
  for (const auto& server : connecting_) {
    server->Thread().CancelAll();
    cancelledConnects_.push_back(server);
  }
  connecting_.clear();
  ShowConnecting();
  view_.SetStatus(QStringLiteral("服务器连接被取消！"));
  // One ConnectFinished(false) for all cancelled connects together.
  emit ConnectFinished(false);
}

void TStudioHandler::StartConnect(const TConnectChoice& choice, const QString& preferred,
                                  bool fromCommandLine) {
  // Host, port and TLS mode always come from the config, while user and password come from the
  // choice, so a login typed in the dialog is not read back from the file.
  auto server = std::make_shared<TServerInfo>(choice.id, config_.ConnectHost(choice.id));
  server->port = config_.ConnectPort(choice.id);
  server->SetTls(config_.ConnectTls(choice.id));
  server->user = choice.user;
  server->password = choice.password;
  // The record goes into connecting_ before the post, so ConnectDone can find it by pointer
  // whatever the thread's timing.
  connecting_.push_back(server);
  ShowConnecting();
  TServerInfo* record = server.get();
  // Everything in this lambda runs on the record's request thread and touches only the record and
  // the captured copies, never the view.
  record->Thread().Post(0, [this, record, choice, preferred, fromCommandLine] {
    ConnectResult result;
    result.connected =
        record->ConnectAndList(result.instanceLines, result.handshake, &result.failure);
    // Read whether or not the connect succeeded; ConnectDone uses it only for the failure text.
    result.certificateRejected = record->Bridge().Socket().LastError() == scr::kSockTlsCertificate;
    if (result.connected && result.handshake) {
      const QStringList names = result.instanceLines.split('\n', Qt::SkipEmptyParts);
      // An exact match of preferred wins, otherwise the first listed name, trimmed. Example: lines
      // "a\nb\n" with preferred "b" give "b"; with preferred "" they give "a", because
      // SkipEmptyParts leaves no empty name to match. No names leave the instance empty, and
      // nothing is opened.
      result.instance = names.contains(preferred) ? preferred : names.value(0).trimmed();
      if (!result.instance.isEmpty()) {
        result.opened =
            record->Query().OpenInstance(result.instance.toStdString(), choice.user.toStdString(),
                                         choice.password.toStdString());
        if (!result.opened) result.openFailure = OpenFailureReason(record->Query());
      }
    }
    // The result is copied into the queued lambda, so ConnectDone runs later on the GUI thread
    // with its own copy.
    QMetaObject::invokeMethod(
        this,
        [this, record, choice, result, fromCommandLine] {
          ConnectDone(record, choice, result, fromCommandLine);
        },
        Qt::QueuedConnection);
  });
}

void TStudioHandler::ConnectDone(TServerInfo* record, const TConnectChoice& choice,
                                 const ConnectResult& result, bool fromCommandLine) {
  const auto same = [record](const auto& s) { return s.get() == record; };
  // A cancelled connect is dropped here, and the shared pointer removed from cancelledConnects_
  // was the last one keeping the record alive.
  if (std::erase_if(cancelledConnects_, same) > 0) return;
  auto it = std::find_if(connecting_.begin(), connecting_.end(), same);
  if (it == connecting_.end()) return;
  // This local copy keeps the record alive after it leaves connecting_, until servers_ takes it or
  // the function returns.
  std::shared_ptr<TServerInfo> server = *it;
  connecting_.erase(it);
  // Checked only after the erase, so the record is released even during shutdown.
  if (shutDown_) return;
  ShowConnecting();
  if (!result.connected) {
    view_.SetStatus((result.certificateRejected ? QStringLiteral("服务器证书未通过验证！")
                                                : QStringLiteral("连接服务器失败！")) +
                    result.failure);
    if (fromCommandLine) {
      emit ConnectFinished(false);
      return;
    }
    // A failed connect from the dialog reopens the dialog with the same id, repeating until it
    // succeeds or is cancelled; the command-line path gives up after one try.
    ConnectAttempt(choice.id);
    return;
  }
  // The second record is released when server goes out of scope; no ConnectFinished is emitted for
  // it.
  if (servers_.HasServer(choice.id)) return;  // connected twice meanwhile: keep the first
  view_.SetQueryControlsEnabled(true);
  config_.SetDefaultServer(choice.id);
  // A failed save is reported but the connection is still kept.
  if (!config_.Save())
    desktop_.ShowMessage(QStringLiteral("无法写入文件: ") + config_.WritePath(),
                         TMessageKind::Error);
  view_.SetStatus(QString());
  servers_.AddServer(server);
  view_.AddSelectableServer(choice.id);
  const QStringList names = result.instanceLines.split('\n', Qt::SkipEmptyParts);
  // A failed handshake leaves the server without instances: the box shows none.
  view_.SetInstanceItems(names, result.instance);
  if (result.opened) {
    server->defaultInstance = result.instance;
    view_.SetLoginUser(choice.user);
  }
  view_.AddServerNode(choice.id);
  server->SetInstances(result.instanceLines);
  // The status reports the first problem in this order: no handshake, an instance that would not
  // open, else nothing.
  if (!result.handshake)
    view_.SetStatus(QStringLiteral("获取服务器实例列表失败！") + result.failure);
  else if (!result.instance.isEmpty() && !result.opened)
    view_.SetStatus(QStringLiteral("打开实例失败！") + result.openFailure);
  else
    view_.SetStatus(QString());
  if (fromCommandLine) {
    view_.SelectServer(choice.id);
    NewQuery();
    // The face gets the connection count at opening, the same kind of value Settle stores from
    // outcome.connection, and TabChanged then refreshes the instance box from it.
    if (const Face face = view_.ActiveFace(); face && result.opened) {
      face->instance = result.instance;
      face->openedOnConnection = server->ConnectionCount();
      TabChanged();
    }
  }
  emit ConnectFinished(true);
}

std::shared_ptr<TServerInfo> TStudioHandler::SelectedServerRecord() const {
  const QString id = view_.SelectedServer();
  // Null both when no server is selected and when the selected id has no record.
  return id.isEmpty() ? nullptr : servers_.Find(id);
}

void TStudioHandler::Reconnect() {
  if (auto server = SelectedServerRecord()) ReconnectServer(server, false);
}

void TStudioHandler::ReconnectServer(const std::shared_ptr<TServerInfo>& server, bool reportState) {
  TServerInfo* record = server.get();
  // Only the connect and instance listing run on the thread; the view is updated in the queued
  // part.
  record->Thread().Post(0, [this, record, reportState] {
    ConnectResult result;
    result.connected =
        record->ConnectAndList(result.instanceLines, result.handshake, &result.failure);
    QMetaObject::invokeMethod(
        this,
        [this, record, result, reportState] {
          const auto server = servers_.Find(record->id);
          // The record must still be the one listed under its id; a result for a record that was
          // disconnected, or replaced by a new connect under the same id, is ignored.
          if (shutDown_ || server.get() != record) return;
          if (!result.connected) {
            view_.SetStatus(QStringLiteral("连接服务器失败!") + result.failure);
          } else {
            view_.SetQueryControlsEnabled(true);
            if (!result.handshake) {
              view_.SetInstanceItems({}, QString());
              record->SetInstances(QString());
              view_.SetStatus(QStringLiteral("服务器重新连接失败!") + result.failure);
            } else {
              const QStringList names = result.instanceLines.split('\n', Qt::SkipEmptyParts);
              // After a reconnect the box selects the first listed instance, not the window's own.
              view_.SetInstanceItems(names, names.value(0));
              record->SetInstances(result.instanceLines);
              view_.SetStatus(QStringLiteral("服务器重新连接成功!"));
            }
          }
          view_.MarkServerConnected(record->id, record->Bridge().IsConnected());
          // A failure keeps its reason on the status line.
          if (reportState && result.connected && result.handshake)
            view_.SetStatus(record->Bridge().IsConnected() ? kConnected : kNotConnected);
          // Emitted for every completion that is not ignored above, with the connect's own result.
          emit ConnectFinished(result.connected);
        },
        Qt::QueuedConnection);
  });
}

void TStudioHandler::DisconnectSelected() {
  const auto server = SelectedServerRecord();
  if (!server) return;
  view_.RemoveServerNode(server->id);
  // The local server pointer keeps the record alive for the steps below after it leaves servers_.
  servers_.RemoveServer(server->id);
  // Cancels the record's requests and closes its windows before the disconnect is posted, so the
  // disconnect queues behind each window's goodbye.
  RemoveWindowsOf(server);
  TServerInfo* record = server.get();
  record->Thread().Post(0, [record] { record->Bridge().Disconnect(); });
  // What runs was cancelled: only the goodbyes and the disconnect are left to send.
  record->Thread().Finish();
  // Read after Finish, so it reflects the state once the disconnect was sent.
  view_.SetStatus(record->Bridge().IsConnected() ? kConnected : kNotConnected);
  if (servers_.ServerCount() == 0) view_.ShowQueryToolbar(false);
}

void TStudioHandler::RemoveWindowsOf(const std::shared_ptr<TServerInfo>& server) {
  // Cancelling first leaves only the goodbyes posted below to run.
  server->Thread().CancelAll();
  for (const Face& face : executors_.FacesOf(server.get())) {
    // Captures the window's query itself, not the face, and is posted under the window's id.
    server->Thread().Post(face->id, [query = face->query] {
      if (query->Bridge().IsConnected()) query->SendDisconnect();
    });
    // End clears the busy flag and the progress entry before the face leaves executors_, so a
    // completion still on its way finds Alive false.
    End(face);
    executors_.RemoveFace(face);
    view_.CloseQueryWindow(face);
  }
}

void TStudioHandler::TreeClicked() {
  if (const auto server = SelectedServerRecord())
    view_.SetStatus(server->Bridge().IsConnected() ? kConnected : kNotConnected);
}

// ---- query windows ----

void TStudioHandler::NewQuery() {
  // Without any connected server the user is told to connect first and no window opens.
  if (servers_.ServerCount() == 0) {
    desktop_.ShowMessage(QStringLiteral("新建查询窗口之前，请先连接服务器!"));
    return;
  }
  if (view_.SelectedServer().isEmpty()) view_.SelectServer(servers_.ServerAt(0)->id);
  const auto server = SelectedServerRecord();
  if (!server) return;
  const Face face = executors_.AddFace(server);
  view_.OpenQueryWindow(
      face, server->id + QStringLiteral("-命令窗口") + QString::number(view_.TabCount() + 1));
  // A new window on a dropped connection reconnects at once and reports the resulting state on the
  // status line.
  if (!server->Bridge().IsConnected()) ReconnectServer(server, true);
}

void TStudioHandler::TabChanged() {
  const Face face = view_.ActiveFace();
  if (!face) return;
  view_.ShowQueryToolbar(true);
  const QStringList names = face->server->Instances();
  QString current = face->instance;
  // A window with no instance of its own shows the first listed one; an empty list leaves the box
  // empty.
  if (current.isEmpty() && !names.isEmpty()) current = names.first();
  view_.SetInstanceItems(names, current);
  view_.SetQueryControlsEnabled(!face->busy);
}

bool TStudioHandler::CloseTab(const Face& face) {
  // A null face has nothing to cancel, so the tab may close.
  if (!face) return true;
  TRequestThread& thread = face->server->Thread();
  if (thread.IsRunning(face->id)) {
    if (!desktop_.Ask(QStringLiteral("该窗口的命令正在执行，是否取消命令并关闭窗口?"), QString(),
                      true))
      return false;
    // The running request's completion still arrives later; End and Alive make it change nothing
    // for the removed window.
    thread.CancelRunning(face->id);
  }
  // Requests still waiting behind others are dropped in every case.
  thread.DropQueued(face->id);
  End(face);
  executors_.RemoveFace(face);
  return true;
}

bool TStudioHandler::Alive(const Face& face) const {
  const auto& faces = executors_.Faces();
  // Completions hold their own reference to the face, so a window that was closed or removed still
  // exists as an object; only membership in executors_ tells that it is still open.
  return !shutDown_ && std::find(faces.begin(), faces.end(), face) != faces.end();
}

bool TStudioHandler::ServerReady(const Face& face) {
  if (face->server->HandshakeDone()) return true;
  view_.SetStatus(QStringLiteral("服务器 %1 未就绪（握手未成功），命令未执行，请重新连接！")
                      .arg(face->server->id));
  return false;
}

TStudioHandler::Face TStudioHandler::ActiveCommandFace() const {
  // A blank instance box makes every instance-bound command a no-op.
  if (view_.InstanceText().trimmed().isEmpty()) return nullptr;
  return view_.ActiveFace();
}

void TStudioHandler::SelectInstance() {
  const Face face = ActiveCommandFace();
  if (!face || face->busy) return;
  const QString name = view_.InstanceText().trimmed();
  QString user, password;
  // User and password are read on the GUI thread before the post; the worker never touches the
  // view.
  view_.LoginTexts(user, password);
  Begin(face);
  TServerInfo* record = face->server.get();
  record->Thread().Post(face->id, [this, face, record, name, user, password] {
    // A dropped connection counts as a failure without trying to open.
    const bool ok =
        record->Bridge().IsConnected() &&
        face->query->OpenInstance(name.toStdString(), user.toStdString(), password.toStdString());
    // Taken on the worker after the open and stored as openedOnConnection on success.
    const int connection = record->ConnectionCount();
    QMetaObject::invokeMethod(
        this,
        [this, face, name, ok, connection] {
          // End runs before the Alive check so a closed window still loses its busy state; a
          // failed open shows nothing and emits no CommandFinished.
          End(face);
          if (!Alive(face) || !ok) return;
          face->instance = name;
          face->openedOnConnection = connection;
          view_.SetCaption(face, face->server->id + ":" + name + QStringLiteral(" - 命令窗口") +
                                     QString::number(view_.TabCount()));
          emit CommandFinished();
        },
        Qt::QueuedConnection);
  });
}

std::optional<TLogin> TStudioHandler::LoginFor(const Face& face, bool& cancelled) {
  cancelled = false;
  const QString name = view_.InstanceText().trimmed();
  TLogin login;
  login.instance = name.toStdString();
  // An instance already open on this window needs no login: the login carries only the name, with
  // open left unset.
  if (face->InstanceOpen(name)) return login;
  QString user, password;
  if (!view_.AskLogin(face->server->id, name, user, password)) {
    // The cancelled flag duplicates the empty result; callers here test only the optional.
    cancelled = true;
    return std::nullopt;
  }
  login.open = true;
  login.user = user.toStdString();
  login.password = password.toStdString();
  return login;
}

void TStudioHandler::Begin(const Face& face, Transfer transfer) {
  face->busy = true;
  // Only the visible window's controls are disabled; TabChanged sets them from busy when the user
  // switches tabs.
  if (view_.ActiveFace() == face) view_.SetQueryControlsEnabled(false);
  Running run;
  run.face = face;
  run.clock.start();
  // Snapshots of the bridge's byte counters, so TickProgress can show what this request alone
  // received.
  run.bytesAtStart = face->server->Bridge().BytesReceived();
  run.announcedAtStart = face->server->Bridge().BytesAnnounced();
  run.transfer = transfer;
  // Shared with the worker's progress callback for transfers; atomic because the worker writes
  // while TickProgress reads on the GUI thread.
  run.done = std::make_shared<std::atomic<int64_t>>(0);
  run.total = std::make_shared<std::atomic<int64_t>>(0);
  running_.push_back(run);
  if (!progress_.isActive()) progress_.start();
}

void TStudioHandler::End(const Face& face) {
  face->busy = false;
  // Removes every entry of the face, not only the newest.
  std::erase_if(running_, [&](const Running& r) { return r.face == face; });
  if (running_.empty()) progress_.stop();
  // During shutdown the window may be gone, so the view is left alone.
  if (shutDown_) return;
  view_.ShowProgress(face, false);
  if (view_.ActiveFace() == face) view_.SetQueryControlsEnabled(true);
}

void TStudioHandler::TickProgress() {
  const Face active = view_.ActiveFace();
  for (const Running& run : running_) {
    // Only the visible window's progress is drawn, and only once its request has run
    // kProgressDelayMs: a request done within 300 ms never shows progress.
    if (run.face != active || run.clock.elapsed() < kProgressDelayMs) continue;
    const auto& bridge = run.face->server->Bridge();
    if (run.transfer == Transfer::None) {
      // Plain requests show bytes received against bytes announced since Begin; transfers use the
      // counters their callback fills.
      view_.ShowProgress(active, true, run.clock.elapsed(),
                         bridge.BytesReceived() - run.bytesAtStart,
                         bridge.BytesAnnounced() - run.announcedAtStart);
    } else {
      view_.ShowProgress(active, true, run.clock.elapsed(), *run.done, *run.total,
                         run.transfer == Transfer::Upload ? TTransferDirection::Sending
                                                          : TTransferDirection::Receiving);
    }
  }
}

void TStudioHandler::CancelActive() {
  const Face face = view_.ActiveFace();
  if (!face || !face->busy) return;
  TRequestThread& thread = face->server->Thread();
  // A request that was already running reports the cancel through its own outcome and Settle.
  if (thread.CancelRunning(face->id)) return;  // the outcome reports the cancel
  // Still waiting behind another window's request: it never started.
  thread.DropQueued(face->id);
  End(face);
  // A request dropped from the queue never completes, so End and the cancel message have to come
  // from here.
  ShowCancelled(face);
}

void TStudioHandler::ShowCancelled(const Face& face) {
  // -1 clears which connection opened the instance, as Settle does for needLogin, so the next
  // command asks for a login again.
  face->openedOnConnection = -1;
  view_.AddMessage(face, QStringLiteral("命令已取消，与服务器的连接已断开。"));
  view_.BringToFront(face, TResultPage::Messages);
  view_.SetStatus(kNotConnected);
  view_.MarkServerConnected(face->server->id, face->server->Bridge().IsConnected());
}

bool TStudioHandler::Settle(const Face& face, const TCommandOutcome& outcome,
                            const QString& instance, bool forCommand,
                            const std::function<void()>& retry) {
  // Each completion refreshes the server's connected mark before anything else.
  TServerInfo& server = *face->server;
  view_.MarkServerConnected(server.id, server.Bridge().IsConnected());
  // A reconnect made during the request may have changed the instance list, so the active window's
  // box is refilled.
  if (outcome.reconnected && view_.ActiveFace() == face) {
    const QStringList names = server.Instances();
    view_.SetInstanceItems(names, instance);
  }
  // The checks go in this order and the first match ends the command: cancel, failed reconnect,
  // login needed, failed open; only a successful open then updates the face.
  if (outcome.cancelled) {
    ShowCancelled(face);
    return false;
  }
  if (outcome.reconnectFailed) {
    view_.AddMessage(face, QStringLiteral("Execute command occur error!") + outcome.errorText);
    view_.SetStatus(QStringLiteral("连接服务器失败！"));
    return false;
  }
  if (outcome.needLogin) {
    // Connected again: the instance must be opened again, with a login.
    face->openedOnConnection = -1;
    // retry runs synchronously inside Settle, before Settle returns false; EnsureInstance and
    // RunRequest rely on this for their retried flags.
    retry();
    return false;
  }
  if (outcome.openFailed) {
    view_.AddMessage(face, QStringLiteral("打开实例失败！"));
    view_.AddMessage(face, outcome.errorText);
    if (forCommand) view_.BringToFront(face, TResultPage::Messages);
    return false;
  }
  if (outcome.opened) {
    face->instance = instance;
    face->openedOnConnection = outcome.connection;
    // Query commands caption "server:instance" with the tab index; document commands caption only
    // the instance.
    view_.SetCaption(face, forCommand ? server.id + ":" + instance + QStringLiteral(" - 查询") +
                                            QString::number(view_.TabIndex(face))
                                      : instance + QStringLiteral(" - 命令窗口"));
  }
  return true;
}

void TStudioHandler::Execute(TQueryCommand command) {
  // A blank instance box gets a message, while a blank editor below returns silently.
  if (view_.InstanceText().trimmed().isEmpty()) {
    desktop_.ShowMessage(QStringLiteral("请选择具体的实例!"));
    return;
  }
  const Face face = view_.ActiveFace();
  if (!face || face->busy || !ServerReady(face)) return;
  const QString text = view_.EditorText(face);
  if (text.trimmed().isEmpty()) return;
  bool cancelled = false;
  // Asked before Begin, so a cancelled login leaves no busy state or progress entry behind.
  const std::optional<TLogin> login = LoginFor(face, cancelled);
  if (!login) return;
  const QString instance = view_.InstanceText().trimmed();
  Begin(face);
  view_.SetStatus(QString());
  view_.ClearMessages(face);
  // The kind is chosen from the command and the text on the GUI thread; a SelectPackage request
  // brings the message page forward at once.
  const TRequestKind kind = ChooseRequest(command, text);
  if (kind == TRequestKind::SelectPackage) view_.BringToFront(face, TResultPage::Messages);
  TServerInfo* record = face->server.get();
  record->Thread().Post(face->id, [this, face, record, command, kind, instance, login = *login,
                                   sql = text.toStdString()] {
    TCommandOutcome outcome = TCommandRunner(*record, *face->query).Run(login, kind, sql);
    QMetaObject::invokeMethod(
        this,
        [this, face, command, kind, instance, outcome] {
          CommandDone(face, command, kind, instance, outcome);
        },
        Qt::QueuedConnection);
  });
}

void TStudioHandler::CommandDone(const Face& face, TQueryCommand command, TRequestKind kind,
                                 const QString& instance, const TCommandOutcome& outcome) {
  // End always runs; a closed window is then left without any view change.
  End(face);
  if (!Alive(face)) return;
  const bool settled = Settle(face, outcome, instance, true, [this, face, command] {
    // The retry reruns Execute only if the window is still the active one, and then reads the
    // editor and asks for the login again.
    if (view_.ActiveFace() == face) Execute(command);
  });
  if (!settled) {
    emit CommandFinished();
    return;
  }
  const QString timing = QStringLiteral("执行命令成功，用时") + SecondsText(outcome.elapsedMs) +
                         QStringLiteral("秒(s)");
  const QString failure = QStringLiteral("Execute command occur error!") + outcome.errorText;
  // Any kind other than ExecSql expects a table; a code of 0 without a table still counts as a
  // failure.
  if (kind != TRequestKind::ExecSql) {
    if (outcome.code == 0 && outcome.table) {
      view_.AddMessage(face, timing);
      face->shownTable = outcome.table;
      // Only SelectPackage keeps the table as packageSet and clears the chart.
      if (kind == TRequestKind::SelectPackage) face->packageSet = outcome.table;
      view_.ShowTable(face, outcome.table, command);
      view_.SetRecordInfo(face,
                          QStringLiteral("记录数:") + QString::number(outcome.table->RowCount()));
      view_.BringToFront(face, TResultPage::Result);
      if (kind == TRequestKind::SelectPackage) view_.ClearChart(face);
      view_.ShowPage(face, TResultPage::Result, true);
    } else {
      // A DataPack command ending with code -1 shows the disconnection text instead of the error
      // text.
      const bool dropped = command == TQueryCommand::DataPack && outcome.code == -1;
      view_.AddMessage(face, dropped ? QStringLiteral("connection is disconnected!") : failure);
      view_.ShowPage(face, TResultPage::Result, false);
    }
  } else {
    view_.AddMessage(face, outcome.code == 0 ? timing : failure);
    view_.ShowPage(face, TResultPage::Result, false);
  }
  // Whatever the outcome, the chart page is hidden and the message page shown.
  view_.ShowPage(face, TResultPage::Chart, false);
  view_.ShowPage(face, TResultPage::Messages, true);
  emit CommandFinished();
}

// ---- report runs ----

void TStudioHandler::EnsureInstance(const Face& face, std::function<void(bool opened)> then) {
  bool cancelled = false;
  const std::optional<TLogin> login = LoginFor(face, cancelled);
  // A cancelled login calls then(false); an instance already open calls then(true) with no
  // request.
  if (!login || !login->open) {
    then(login.has_value());
    return;
  }
  const QString instance = view_.InstanceText().trimmed();
  Begin(face);
  TServerInfo* record = face->server.get();
  record->Thread().Post(face->id, [this, face, record, instance, login = *login, then] {
    const TCommandOutcome outcome = TCommandRunner(*record, *face->query).Open(login);
    QMetaObject::invokeMethod(
        this,
        [this, face, instance, outcome, then] {
          End(face);
          if (!Alive(face)) {
            then(false);
            return;
          }
          // A connection made again meanwhile asks for the login again.
          bool retried = false;
          // retried can be captured by reference because Settle calls retry before it returns; the
          // nested EnsureInstance then owns the single call of then.
          const bool opened = Settle(face, outcome, instance, true, [this, face, then, &retried] {
            retried = true;
            EnsureInstance(face, then);
          });
          if (!retried) then(opened);
        },
        Qt::QueuedConnection);
  });
}

void TStudioHandler::RunRequest(const Face& face, TRequestKind kind, std::string sql,
                                RequestDone done) {
  // Uses the window's own instance, not the instance box, and sends no login to open.
  const QString instance = face->instance;
  TLogin login;
  login.instance = instance.toStdString();
  Begin(face);
  TServerInfo* record = face->server.get();
  record->Thread().Post(face->id, [this, face, record, kind, instance, login, sql, done] {
    const TCommandOutcome outcome = TCommandRunner(*record, *face->query).Run(login, kind, sql);
    QMetaObject::invokeMethod(
        this,
        [this, face, kind, instance, sql, outcome, done] {
          End(face);
          if (!Alive(face)) {
            done(outcome, false);
            return;
          }
          // A connection made again (the service drops idle ones) needs the login
          // again; then the request goes once more.
          bool retried = false;
          // Same single-call rule as EnsureInstance: when the login is needed, only the nested
          // EnsureInstance path calls done, either by running the request again or with the first
          // outcome and false.
          const bool settled = Settle(face, outcome, instance, true, [&] {
            retried = true;
            EnsureInstance(face, [this, face, kind, sql, outcome, done](bool opened) {
              if (opened)
                RunRequest(face, kind, sql, done);
              else
                done(outcome, false);
            });
          });
          if (!retried) done(outcome, settled);
        },
        Qt::QueuedConnection);
  });
}

// ---- documents ----

void TStudioHandler::Upload() {
  const Face face = ActiveCommandFace();
  if (!face || face->busy || !ServerReady(face)) return;
  bool cancelled = false;
  const std::optional<TLogin> login = LoginFor(face, cancelled);
  if (!login) return;
  const std::optional<TUploadChoice> choice = view_.AskUpload();
  if (!choice) return;
  const QString instance = view_.InstanceText().trimmed();
  Begin(face, Transfer::Upload);
  // running_.back() is the entry Begin just added; its shared counters are copied into the lambda
  // before running_ can change.
  const Running& run = running_.back();
  TServerInfo* record = face->server.get();
  record->Thread().Post(face->id, [this, face, record, instance, login = *login, choice = *choice,
                                   done = run.done, total = run.total] {
    const TCommandOutcome outcome =
        TCommandRunner(*record, *face->query)
            .SendFile(login, choice.file.toStdString(), choice.docId.toStdString(), choice.loadMode,
                      [done, total](int64_t d, int64_t t) {
                        *done = d;
                        *total = t;
                      });
    QMetaObject::invokeMethod(
        this,
        [this, face, instance, outcome] {
          TransferDone(face, Transfer::Upload, instance, outcome);
        },
        Qt::QueuedConnection);
  });
}

void TStudioHandler::Download() {
  const Face face = ActiveCommandFace();
  if (!face || face->busy || !ServerReady(face)) return;
  bool cancelled = false;
  const std::optional<TLogin> login = LoginFor(face, cancelled);
  if (!login) return;
  const std::optional<TDownloadChoice> choice = view_.AskDownload();
  if (!choice) return;
  const QString instance = view_.InstanceText().trimmed();
  Begin(face, Transfer::Download);
  // Same as Upload: the entry Begin just added supplies the counters.
  const Running& run = running_.back();
  TServerInfo* record = face->server.get();
  record->Thread().Post(face->id, [this, face, record, instance, login = *login, choice = *choice,
                                   done = run.done, total = run.total] {
    const TCommandOutcome outcome =
        TCommandRunner(*record, *face->query)
            .LoadFile(login, choice.docId.toStdString(), choice.folder.toStdString(),
                      [done, total](int64_t d, int64_t t) {
                        *done = d;
                        *total = t;
                      });
    QMetaObject::invokeMethod(
        this,
        [this, face, instance, outcome] {
          TransferDone(face, Transfer::Download, instance, outcome);
        },
        Qt::QueuedConnection);
  });
}

void TStudioHandler::TransferDone(const Face& face, Transfer transfer, const QString& instance,
                                  const TCommandOutcome& outcome) {
  End(face);
  if (!Alive(face)) return;
  // A retry reruns the whole command, dialog included, and only for the active window.
  const bool settled = Settle(face, outcome, instance, false, [this, face, transfer] {
    if (view_.ActiveFace() != face) return;
    if (transfer == Transfer::Upload)
      Upload();
    else
      Download();
  });
  // Results are shown only when Settle let the command through; CommandFinished is emitted in
  // every case.
  if (settled) {
    const QString seconds = SecondsText(outcome.elapsedMs) + QStringLiteral("秒(s)");
    if (transfer == Transfer::Upload) {
      if (outcome.code != 0) {
        view_.AddMessage(face, QStringLiteral("发送文件失败！"));
        view_.AddMessage(face, outcome.errorText);
      } else {
        view_.AddMessage(face, QStringLiteral("上传文件成功，用时") + seconds);
        view_.AddMessage(face, QStringLiteral("生成新的文件ID为: ") + outcome.docId);
        view_.SetStatus(QStringLiteral("生成新的文件ID为: ") + outcome.docId);
        // The new document id is also put into the window's document id field.
        view_.SetDocumentId(outcome.docId);
      }
    } else if (outcome.code != 0) {
      view_.AddMessage(face, QStringLiteral("获取文件失败！"));
      view_.AddMessage(face, outcome.errorText);
    } else {
      view_.AddMessage(face, QStringLiteral("扩展名: ") + outcome.extension);
      view_.AddMessage(face, QStringLiteral("获取文件成功！用时") + seconds);
    }
  }
  emit CommandFinished();
}

void TStudioHandler::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  startUp_.stop();
  progress_.stop();
  // Cleared without End, so busy flags stay set; no further progress is drawn.
  running_.clear();
  for (const auto& server : connecting_) server->Thread().CancelAll();
  for (int i = 0; i < servers_.ServerCount(); ++i) servers_.ServerAt(i)->Thread().CancelAll();
  // Runs after every thread's cancels, so only the goodbyes and whatever they post are left on the
  // threads.
  executors_.SayGoodbye();
  // Sends the goodbyes and ends every request thread now, while the window still
  // exists; nothing long is left to run after the cancels.
  for (int i = 0; i < servers_.ServerCount(); ++i) servers_.ServerAt(i)->Thread().Finish();
  for (const auto& server : connecting_) server->Thread().Finish();
  // Every window's server thread is finished as well.
  for (const auto& face : executors_.Faces()) face->server->Thread().Finish();
}
