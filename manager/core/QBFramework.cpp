/*
 * Runs the main window's logic through TMgrView. The constructor opens the console and status
 * slots and loads the users. Start pushes the command states to the view and arms the ready and
 * process-info timers; the ready timer's one tick loads the instances, rebuilds the trees and
 * makes the first state probe. Afterwards each process-info period refreshes the worker table and
 * probes the service, and the message timer moves slot text into the console once the service is
 * seen running or a start begins. Actions and probes run on pool threads and return through queued
 * calls, so actionBusy_, running_ and enabled_ change only on this object's thread.
 */
#include "manager/core/QBFramework.h"

#include <unistd.h>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstring>

#include "manager/core/DbWorker.h"
#include "manager/core/InstanceCopy.h"
#include "manager/core/ServiceCtrl.h"
#include "manager/core/WorkerTableModel.h"
#include "platform/ServiceAccount.h"
#include "serverconf/ConfFile.h"
#include "serverconf/RegRecord.h"

namespace scr {
namespace {

QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}
QString Q(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

}  // namespace

TQBFramework::TQBFramework(const std::string& servicePath, std::unique_ptr<TServiceCtrl> ctrl,
                           TMgrView& view, std::filesystem::path programFolder,
                           FrameworkTimings timings, QObject* parent)
    : QObject(parent),
      folders_(ServerFolders::FromServicePath(servicePath)),
      ctrl_(std::move(ctrl)),
      view_(view),
      programFolder_(std::move(programFolder)),
      timings_(timings),
      slotNames_(StatusSlotNames::ForServicePath(servicePath)) {
  // The console slot is opened or created, the status slot only opened.
  consoleSlot_.OpenOrCreate(slotNames_.Console());
  workerRows_.Open(slotNames_.Status());
  // Run by root, the manager makes the slots for a service that runs as the
  // installation's account.
  if (const auto account = ServiceAccount::Of(folders_.root)) {
    consoleSlot_.ShareWith(*account);
    workerRows_.ShareWith(*account);
  }
  // The worker table is built on the status slot opened above.
  workerTable_ = std::make_unique<TWorkerTableModel>(workerRows_);
  db_ = std::make_unique<TDbWorker>(folders_.instances);
  instances_.SetFolder(folders_.instances);
  LoadUsers();

  // Every command starts on except stopping the service and editing or deleting a user; the view
  // sees these only when Start pushes them.
  enabled_.fill(true);
  enabled_[size_t(MgrCommand::kStopService)] = false;
  enabled_[size_t(MgrCommand::kEditUser)] = false;
  enabled_[size_t(MgrCommand::kDeleteUser)] = false;

  // The ready timer fires once; the message timer is set up but not started, so no console text is
  // taken until the service is found running or a start begins.
  timerReady_.setSingleShot(true);
  timerReady_.setInterval(timings_.readyMs);
  timerMsg_.setInterval(timings_.messageMs);
  timerProcessInfo_.setInterval(timings_.processInfoMs);
  connect(&timerReady_, &QTimer::timeout, this, &TQBFramework::ReadyTick);
  connect(&timerMsg_, &QTimer::timeout, this, &TQBFramework::MessageTick);
  connect(&timerProcessInfo_, &QTimer::timeout, this, &TQBFramework::ProcessInfoTick);
}

TQBFramework::~TQBFramework() {
  // Waiting for the action and the probe first keeps a pool thread from using ctrl_ or this object
  // while the slots and members are torn down.
  WaitForIdle();
  consoleSlot_.Release();
  workerRows_.Close();
}

void TQBFramework::WaitForIdle() {
  action_.waitForFinished();
  probe_.waitForFinished();
}

void TQBFramework::Start() {
  // enabled_ holds the command states; Start copies every entry to the view, and SetEnabled keeps
  // both in step afterwards.
  for (int i = 0; i < kMgrCommandCount; ++i) view_.SetCommandEnabled(MgrCommand(i), enabled_[i]);
  timerReady_.start();
  timerProcessInfo_.start();
}

QString TQBFramework::NotInstalledText() const {
  if (ctrl_->Installed()) return {};
  return QStringLiteral("未找到数据服务程序: ") + Q(ctrl_->ProgramPath());
}

// Reads conf.ini on every call, so a value saved by the parameter dialog shows at once.
int TQBFramework::MaxClients() const {
  TRegRecord record;
  record.Load(folders_.paramFile);
  return record.MaxConnections;
}

// Start-up: lists, trees and the service's state, once.
void TQBFramework::ReadyTick() {
  timerReady_.stop();
  LoadInstances();
  RebuildAll();
  // The user-list message set by LoadUsers in the constructor shows on this first tick;
  // std::exchange empties it so it shows once.
  if (!pendingUserMessage_.isEmpty()) view_.ShowError(std::exchange(pendingUserMessage_, {}));
  const QString missing = NotInstalledText();
  if (!missing.isEmpty()) AddConsoleLine(missing);
  // The first state probe; later ones come from ProcessInfoTick.
  ProbeState();
}

void TQBFramework::LoadUsers() {
  // When the list file cannot be loaded the users stay empty, and setting the folder lets the
  // first save create the file there.
  if (users_.Load(folders_.users)) return;
  users_.Users().SetFolder(folders_.users);
  pendingUserMessage_ =
      QStringLiteral("找不到用户列表文件 %1（目录 %2），用户列表为空；第一次保存时创建该文件。")
          .arg(Q(folders_.users / TUserInfoCollection::kListFileName), Q(folders_.users));
}

void TQBFramework::LoadInstances() {
  namespace fs = std::filesystem;
  const fs::path listFile = folders_.instances / TInstanceCollection::kListFileName;
  const auto lines = conffile::ReadLines(listFile);
  // No list file at all: the collection is emptied with its folder set so the first save creates
  // the file.
  if (!lines) {
    instances_.Clear();
    instances_.SetFolder(folders_.instances);
    view_.ShowError(
        QStringLiteral("找不到实例列表文件 %1（目录 %2），实例列表为空；第一次保存时创建该文件。")
            .arg(Q(listFile), Q(folders_.instances)));
    return;
  }
  // A full load needs nothing more.
  if (instances_.Load(folders_.instances)) return;
  // A file stopped the load: keep the lines of every listed instance not loaded, so
  // rewriting the list drops none of them.
  std::vector<std::string> unloaded;
  for (const auto& line : *lines) {
    if (conffile::IsCommentLine(line) || line.empty()) continue;
    // Each listed line is resolved case-insensitively and matched by path against the loaded
    // instances; with lines a and b listed and only a loaded, b is kept so a later list write
    // still holds it.
    const fs::path file = conffile::FindNoCase(folders_.instances, fs::path(line));
    bool loaded = false;
    for (int i = 0; i < instances_.Count(); ++i) loaded |= instances_.At(i)->file == file;
    if (!loaded) unloaded.push_back(line);
  }
  instances_.KeepListLines(std::move(unloaded));
  view_.ShowError(QStringLiteral("实例列表没有全部读入，后面的实例保留在列表文件中：\n") +
                  Q(instances_.LastError()));
}

void TQBFramework::RebuildAll() {
  // The trees are rebuilt below, so the earlier selection is cleared first.
  selection_ = {};
  view_.RebuildInstanceTree();
  view_.RebuildUserTree();
  view_.RebuildLists();
}

void TQBFramework::AddConsoleLine(const QString& line) {
  console_.Append(line);
  emit consoleLineAdded(line);
}

void TQBFramework::MessageTick() {
  timerMsg_.stop();
  // Takes whatever text the slot holds at each tick; an empty text adds no line.
  const std::string text = consoleSlot_.TakeText();
  if (!text.empty()) AddConsoleLine(Q(text));
  timerMsg_.start();
}

void TQBFramework::ProcessInfoTick() {
  timerProcessInfo_.stop();
  // Each period refreshes the worker table, then asks for the service state; the probe skips
  // itself while an action runs.
  workerTable_->Refresh();
  ProbeState();
  timerProcessInfo_.start();
}

void TQBFramework::RefreshNow() {
  workerTable_->Refresh();
  // The second refresh runs on this object's thread after refreshAgainMs, 400 ms by default.
  QTimer::singleShot(timings_.refreshAgainMs, this, [this] { workerTable_->Refresh(); });
}

// The state, asked off the window's thread, so the controls follow a service
// started or stopped elsewhere.
void TQBFramework::ProbeState() {
  // At most one probe runs at a time, and none starts during an action, whose outcome sets the
  // controls itself.
  if (actionBusy_ || probe_.isRunning()) return;
  probe_ = QtConcurrent::run([this] {
    // Runs on a pool thread; TServiceCtrl serialises this call with any action.
    const bool running = ctrl_->IsRunning(kServiceName);
    QMetaObject::invokeMethod(
        this,
        [this, running] {
          // An action may have begun between the probe and this queued call; the probe's answer is
          // then dropped and the action's outcome decides.
          if (actionBusy_) return;
          // The message timer starts whenever the service is seen running; nothing here stops it.
          if (running) timerMsg_.start();
          // Controls are reset when the state changed or the start command disagrees with it; e.g.
          // running true with start still enabled calls SetServiceControls(true), which disables
          // start and enables stop.
          if (running != running_ || enabled_[size_t(MgrCommand::kStartService)] == running)
            SetServiceControls(running);
        },
        Qt::QueuedConnection);
  });
}

void TQBFramework::SetEnabled(MgrCommand command, bool enabled) {
  enabled_[size_t(command)] = enabled;
  view_.SetCommandEnabled(command, enabled);
}

void TQBFramework::SetServiceControls(bool running) {
  // running_ and the two service commands change together, followed by serviceStateChanged.
  running_ = running;
  SetEnabled(MgrCommand::kStartService, !running);
  SetEnabled(MgrCommand::kStopService, running);
  emit serviceStateChanged();
}

void TQBFramework::StartService() {
  if (actionBusy_) return;
  // The start's own lines show while it runs.
  timerMsg_.start();
  RunAction(true);
}

void TQBFramework::StopService() {
  if (actionBusy_) return;
  AddConsoleLine(QString::fromUtf8(TServiceFlow::kStopping));
  RunAction(false);
}

void TQBFramework::RunAction(bool start) {
  // Both service commands stay off until ApplyOutcome runs, so a second click cannot start another
  // action.
  actionBusy_ = true;
  SetEnabled(MgrCommand::kStartService, false);
  SetEnabled(MgrCommand::kStopService, false);
  view_.SetBusy(true);
  // A state query still running finishes first (the control serialises its calls);
  // its answer is dropped while the action runs.
  action_ = QtConcurrent::run([this, start] {
    // The outcome is copied into the queued lambda and applied on this object's thread.
    ServiceOutcome outcome = start ? TServiceFlow::Start(*ctrl_) : TServiceFlow::Stop(*ctrl_);
    QMetaObject::invokeMethod(
        this, [this, outcome] { ApplyOutcome(outcome); }, Qt::QueuedConnection);
  });
}

void TQBFramework::ApplyOutcome(const ServiceOutcome& outcome) {
  // Clearing actionBusy_ lets probes and service commands run again.
  actionBusy_ = false;
  view_.SetBusy(false);
  // The console timer starts only when the outcome asks; the outcome's lines are added before the
  // controls change.
  if (outcome.consoleTimerOn) timerMsg_.start();
  for (const auto& line : outcome.lines) AddConsoleLine(Q(line));
  SetServiceControls(outcome.running);
  emit actionFinished();
}

void TQBFramework::TreeClicked(TreeNode node) {
  selection_ = node;
  // A click on no node only clears the selection; no command or page changes.
  if (node.kind == TreeNode::kNone) return;
  // Instance roots and instances enable instance edit and delete and disable user edit and delete;
  // user nodes do the reverse, and new and add stay on either way.
  const bool instanceSide =
      node.kind == TreeNode::kInstanceRoot || node.kind == TreeNode::kInstance;
  SetEnabled(MgrCommand::kNewInstance, true);
  SetEnabled(MgrCommand::kEditInstance, instanceSide);
  SetEnabled(MgrCommand::kDeleteInstance, instanceSide);
  SetEnabled(MgrCommand::kAddUser, true);
  SetEnabled(MgrCommand::kEditUser, !instanceSide);
  SetEnabled(MgrCommand::kDeleteUser, !instanceSide);
  view_.ShowPage(instanceSide ? MgrPage::kInstances : MgrPage::kUsers);
  view_.RebuildLists();
}

TInstance* TQBFramework::SelectedInstance() const {
  // An instance root or any user node gives nullptr, which the commands report as nothing
  // selected.
  return selection_.kind == TreeNode::kInstance ? instances_.At(selection_.index) : nullptr;
}

TUserInfo* TQBFramework::SelectedUser() {
  return selection_.kind == TreeNode::kUser ? users_.Users().At(selection_.index) : nullptr;
}

QString TQBFramework::WriteFailure(const std::filesystem::path& path, int error) const {
  return QStringLiteral("无法写入文件 %1\n%2")
      .arg(Q(path), QString::fromLocal8Bit(std::strerror(error)));
}

void TQBFramework::NewInstance() {
  namespace fs = std::filesystem;
  auto instance = std::make_unique<TInstance>();
  instance->folder = folders_.instances;
  // Each failed write reopens the dialog with what was typed; cancelling drops the unsaved
  // instance.
  while (view_.ExecInstanceDialog(*instance, DialogMode::kNew)) {
    // The file names come from the typed name: "sales" gives sales.xml and sales_sln.xml in the
    // instances folder.
    instance->file = folders_.instances / (instance->name + ".xml");
    instance->schemes.SetFilePath(folders_.instances / (instance->name + "_sln.xml"));
    std::error_code ignored;
    // Errors creating the folder are ignored; a folder still missing shows up as the failed save
    // below.
    fs::create_directories(folders_.instances, ignored);
    if (!instance->Save()) {
      view_.ShowError(WriteFailure(instance->file, errno));
      // The instance goes back into the dialog with no file, as before the first try.
      instance->file.clear();
      continue;
    }
    if (!instances_.SaveList(instance.get())) {
      const int error = errno;
      // The instance file just written is removed, so a failed list write leaves neither the file
      // nor a list entry.
      fs::remove(instance->file, ignored);
      view_.ShowError(WriteFailure(folders_.instances / TInstanceCollection::kListFileName, error));
      instance->file.clear();
      continue;
    }
    // The collection takes ownership only after both writes succeed.
    instances_.Add(std::move(instance));
    view_.RebuildInstanceTree();
    view_.RebuildLists();
    if (selection_.kind == TreeNode::kInstance) selection_ = {};
    view_.ShowInfo(QStringLiteral("要让新加的实例生效，请重新启动服务!"));
    return;
  }
}

void TQBFramework::EditInstance() {
  if (selection_.kind == TreeNode::kNone) return;
  TInstance* original = SelectedInstance();
  if (!original) {
    view_.ShowInfo(QStringLiteral("请选择待编辑的实例信息!"));
    return;
  }
  // Editing a copy leaves the original untouched when the dialog is cancelled or a save fails;
  // only a saved copy replaces it.
  std::unique_ptr<TInstance> copy = CopyInstance(*original);
  while (view_.ExecInstanceDialog(*copy, DialogMode::kEdit)) {
    if (!copy->Save()) {
      view_.ShowError(WriteFailure(copy->file, errno));
      continue;
    }
    *original = std::move(*copy);
    view_.RebuildLists();
    view_.ShowInfo(QStringLiteral("要让新的实例生效，请重新启动服务!"));
    return;
  }
}

void TQBFramework::DeleteInstance() {
  if (selection_.kind == TreeNode::kNone) return;
  TInstance* instance = SelectedInstance();
  if (!instance) {
    view_.ShowInfo(QStringLiteral("请选择待删除的实例信息!"));
    return;
  }
  if (!view_.ConfirmWarning(QStringLiteral("确定删除实例<%1>?").arg(Q(instance->name)))) return;
  // On failure only the error is shown; the trees are not rebuilt.
  if (!instances_.Remove(instance)) {
    view_.ShowError(WriteFailure(folders_.instances / TInstanceCollection::kListFileName, errno));
    return;
  }
  RebuildAll();
}

void TQBFramework::AddUser() {
  auto user = std::make_unique<TUserInfo>();
  while (view_.ExecUserDialog(*user, DialogMode::kNew)) {
    // typed keeps the dialog's values, so after a failed write the dialog reopens with them.
    TUserInfo typed = *user;
    // The file is cleared before each save, so every attempt starts from no file.
    user->file.clear();
    if (!user->Save(folders_.users)) {
      view_.ShowError(WriteFailure(folders_.users / (user->userName + ".xml"), errno));
      *user = typed;
      continue;
    }
    TUserInfo* added = user.get();
    // After the move user owns nothing; added is used to delete the record from the collection,
    // and a fresh copy of typed returns to the dialog.
    if (!Users().Add(std::move(user))) {
      // errno is kept before Delete can change it.
      const int error = errno;
      Users().Delete(added);
      view_.ShowError(WriteFailure(folders_.users / TUserInfoCollection::kListFileName, error));
      user = std::make_unique<TUserInfo>(typed);
      continue;
    }
    view_.RebuildUserTree();
    view_.SelectUserRoot();
    // After an add the user root is selected, both in the view and in selection_.
    selection_ = {TreeNode::kUserRoot, -1};
    view_.RebuildLists();
    return;
  }
}

void TQBFramework::EditUser() {
  if (selection_.kind == TreeNode::kNone) return;
  TUserInfo* original = SelectedUser();
  if (!original) {
    view_.ShowInfo(QStringLiteral("请选择待编辑的用户信息!"));
    return;
  }
  // The copy takes the edits; after a failed save it is restored from typed, and the original
  // changes only on success.
  TUserInfo copy = *original;
  while (view_.ExecUserDialog(copy, DialogMode::kEdit)) {
    TUserInfo typed = copy;
    if (!copy.Save(folders_.users)) {
      view_.ShowError(WriteFailure(copy.file, errno));
      copy = typed;
      continue;
    }
    *original = copy;
    view_.RebuildLists();
    return;
  }
}

void TQBFramework::DeleteUser() {
  if (selection_.kind == TreeNode::kNone) return;
  TUserInfo* user = SelectedUser();
  if (!user) {
    view_.ShowInfo(QStringLiteral("请选择待删除的用户信息!"));
    return;
  }
  if (!view_.ConfirmWarning(QStringLiteral("确定删除用户<%1>?").arg(Q(user->userName)))) return;
  // The user leaves the collection even if the list write then fails; the tree is rebuilt either
  // way.
  Users().Delete(user);
  if (!Users().SaveList())
    view_.ShowError(WriteFailure(folders_.users / TUserInfoCollection::kListFileName, errno));
  view_.RebuildUserTree();
  selection_ = {};
  view_.RebuildLists();
}

void TQBFramework::ParamSet() {
  view_.ExecParamDialog();
}

void TQBFramework::About() {
  view_.ExecAboutBox();
}

void TQBFramework::OpenHelp() {
  const std::filesystem::path help = programFolder_ / kHelpFile;
  // Readability is checked first, so a missing file and one that cannot be opened get different
  // messages.
  if (::access(help.c_str(), R_OK) != 0) {
    view_.ShowInfo(QStringLiteral("找不到帮助文档: ") + Q(help));
    return;
  }
  if (!view_.OpenDocument(Q(help))) view_.ShowInfo(QStringLiteral("无法打开帮助文档: ") + Q(help));
}

}  // namespace scr
