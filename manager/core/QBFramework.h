#pragma once
// The manager's logic behind its main window: the tree's two roots and the
// collections they show, the service control and its commands, the console slot and
// the worker table, the instance and account commands. It reaches the window only
// through TMgrView and runs on the window's thread; service actions and state
// queries run on worker threads and come back through queued signals.
#include <QFuture>
#include <QObject>
#include <QTimer>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "manager/core/ConsoleLog.h"
#include "manager/core/MgrView.h"
#include "manager/core/ServiceFlow.h"
#include "serverconf/InstanceCollection.h"
#include "serverconf/InstanceInfoHandler.h"
#include "serverconf/ServerFolders.h"
#include "serverconf/SharedMemoryServer.h"
#include "serverconf/StatusSlotNames.h"
#include "serverconf/UserInfoHandler.h"

namespace scr {

class TServiceCtrl;
class TWorkerTableModel;
class TDbWorker;

// Periods of the framework's timers (tests shorten them).
struct FrameworkTimings {
  int readyMs = 500;         // TimerReady, once
  int messageMs = 100;       // TimerMsg: one console line per tick
  int processInfoMs = 6000;  // TimerProcessInfo: worker table and service state
  int refreshAgainMs = 400;  // F5 takes the status slot now and once more after this
};

// A node of the tree: a root or an item of it (images 0 to 3).
struct TreeNode {
  enum Kind { kNone = -1, kInstanceRoot = 0, kInstance = 1, kUserRoot = 2, kUser = 3 };
  Kind kind = kNone;
  int index = -1;  // the item's index in its collection
};

class TQBFramework : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kHelpFile = "qbsystem.pdf";

  // Opens the two status slots of the service of servicePath at once, so the lines
  // of a start already arrive
  // (throws std::runtime_error as TSharedMemoryServer::OpenOrCreate does), and
  // loads the accounts. Nothing runs before Start.
  TQBFramework(const std::string& servicePath, std::unique_ptr<TServiceCtrl> ctrl, TMgrView& view,
               std::filesystem::path programFolder, FrameworkTimings timings = {},
               QObject* parent = nullptr);
  // Waits for a running service action.
  ~TQBFramework() override;

  // Starts TimerReady and TimerProcessInfo.
  void Start();

  // Commands of the window.
  void StartService();
  void StopService();
  void NewInstance();
  void EditInstance();
  void DeleteInstance();
  void AddUser();
  void EditUser();
  void DeleteUser();
  void ParamSet();
  void OpenHelp();
  void About();
  void TreeClicked(TreeNode node);
  // F5: the worker table now and once more shortly after.
  void RefreshNow();

  TInstanceCollection& Instances() { return instances_; }
  TUserInfoCollection& Users() { return users_.Users(); }
  const ServerFolders& Folders() const { return folders_; }
  const StatusSlotNames& SlotNames() const { return slotNames_; }
  const TConsoleLog& Console() const { return console_; }
  void ClearConsole() { console_.Clear(); }
  TWorkerTableModel& WorkerTable() { return *workerTable_; }
  TServiceCtrl& ServiceCtrl() { return *ctrl_; }
  TDbWorker& Database() { return *db_; }
  bool IsEnabled(MgrCommand command) const { return enabled_[size_t(command)]; }
  bool ServiceRunning() const { return running_; }
  bool ActionBusy() const { return actionBusy_; }
  bool MessageTimerActive() const { return timerMsg_.isActive(); }
  TreeNode Selection() const { return selection_; }
  // "未找到数据服务程序: <path>" when no service program is found, else empty.
  QString NotInstalledText() const;
  // The service's connection limit (MaxConnections of conf.ini).
  int MaxClients() const;
  // Waits until no service action and no state query runs (tests, exit).
  void WaitForIdle();

 signals:
  void consoleLineAdded(const QString& line);
  void serviceStateChanged();
  void actionFinished();

 private:
  void ReadyTick();
  void MessageTick();
  void ProcessInfoTick();
  void LoadInstances();
  void LoadUsers();
  void RebuildAll();
  void AddConsoleLine(const QString& line);
  void SetServiceControls(bool running);
  void SetEnabled(MgrCommand command, bool enabled);
  void RunAction(bool start);
  void ApplyOutcome(const ServiceOutcome& outcome);
  void ProbeState();
  TInstance* SelectedInstance() const;
  TUserInfo* SelectedUser();
  QString WriteFailure(const std::filesystem::path& path, int error) const;

  ServerFolders folders_;
  std::unique_ptr<TServiceCtrl> ctrl_;
  TMgrView& view_;
  std::filesystem::path programFolder_;
  FrameworkTimings timings_;
  StatusSlotNames slotNames_;

  TInstanceCollection instances_;
  TUserInfoHandler users_;
  TSharedMemoryServer consoleSlot_;
  TInstanceInfoHandler workerRows_;
  std::unique_ptr<TWorkerTableModel> workerTable_;
  std::unique_ptr<TDbWorker> db_;
  TConsoleLog console_;
  QString pendingUserMessage_;

  QTimer timerReady_;
  QTimer timerMsg_;
  QTimer timerProcessInfo_;
  std::array<bool, kMgrCommandCount> enabled_{};
  TreeNode selection_;
  bool running_ = false;
  bool actionBusy_ = false;
  QFuture<void> action_;
  QFuture<void> probe_;
};

}  // namespace scr
