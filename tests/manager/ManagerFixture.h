#pragma once
// What the manager's tests share: a temporary service tree, a scripted view of the
// main window, a fake service control and a recorder of the dialogs' messages.
#include <QString>
#include <QStringList>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "manager/core/MgrView.h"
#include "manager/ui/Prompter.h"
#include "platform/ServiceControl.h"

namespace scr::test {

namespace fs = std::filesystem;

// <tmp>/scr_mgr_<pid>_<n> with bin/, instances/, users/ and cache/; removed at the end.
class ServiceTree {
 public:
  ServiceTree();
  ~ServiceTree();
  ServiceTree(const ServiceTree&) = delete;
  ServiceTree& operator=(const ServiceTree&) = delete;

  fs::path Root() const { return root_; }
  fs::path Bin() const { return root_ / "bin"; }
  fs::path Instances() const { return root_ / "instances"; }
  fs::path Users() const { return root_ / "users"; }
  std::string ServicePath() const { return Bin().string(); }

  // UTF-8 text written as GB18030 with CR LF line ends.
  static void WriteGb(const fs::path& file, const std::string& utf8Lines);
  // The file's bytes converted back to UTF-8 (CR LF kept); empty when missing.
  static std::string ReadGb(const fs::path& file);
  static std::string ReadBytes(const fs::path& file);
  // An instance file of kind 8 for a database file.
  void WriteInstance(const std::string& name, const std::string& database = "db.sqlite") const;
  // The file of a SQLite instance (kind 8) of that name and database file.
  static std::string InstanceXml(const std::string& name, const std::string& database);

 private:
  fs::path root_;
};

// Records what the framework asks of the window and answers its questions.
class ScriptedView : public TMgrView {
 public:
  QStringList messages;  // infos and errors, in order
  QStringList questions;
  std::vector<bool> answers;  // consumed in order; OK when none is left
  std::map<MgrCommand, bool> enabled;
  std::vector<MgrPage> pages;
  int treeRebuilds = 0;
  int listRebuilds = 0;
  int userRootSelections = 0;
  std::function<bool(TInstance&, DialogMode)> instanceDialog;
  std::function<bool(TUserInfo&, DialogMode)> userDialog;

  void ShowInfo(const QString& text) override { messages << text; }
  void ShowError(const QString& text) override { messages << text; }
  bool ConfirmWarning(const QString& text) override;
  void SetCommandEnabled(MgrCommand command, bool on) override { enabled[command] = on; }
  void ShowPage(MgrPage page) override { pages.push_back(page); }
  void RebuildInstanceTree() override { ++treeRebuilds; }
  void RebuildUserTree() override { ++treeRebuilds; }
  void SelectUserRoot() override { ++userRootSelections; }
  void RebuildLists() override { ++listRebuilds; }
  void SetBusy(bool) override {}
  bool ExecInstanceDialog(TInstance& instance, DialogMode mode) override;
  bool ExecUserDialog(TUserInfo& user, DialogMode mode) override;
  void ExecParamDialog() override {}
  void ExecAboutBox() override {}
  bool OpenDocument(const QString&) override { return true; }
};

// The state every fake made by one factory shares.
struct FakeServiceState {
  std::atomic<bool> actionResult{true};  // what ServiceAction answers
  std::atomic<bool> running{false};
  std::atomic<bool> runningAfterStart{true};
  std::atomic<bool> runningAfterStop{false};
  std::atomic<int> blockMs{0};  // how long an action takes
  std::atomic<bool> installed{true};
  std::mutex mutex;
  std::string error;  // LastError of the action
  std::vector<int> actions;
};

class FakeServiceControl : public ServiceControl {
 public:
  explicit FakeServiceControl(std::shared_ptr<FakeServiceState> state) : state_(std::move(state)) {}
  bool ServiceAction(const std::string& name, int action) override;
  bool IsRunning(const std::string&) override { return state_->running; }
  std::string LastError() const override;
  std::string BackendName() const override { return "fake"; }
  bool Installed() const override { return state_->installed; }
  std::filesystem::path ProgramPath() const override { return "/nowhere/scrivanesrv"; }

 private:
  std::shared_ptr<FakeServiceState> state_;
  std::string lastError_;
};

// The dialogs' boxes: texts recorded, questions answered in order (yes when none left).
class PromptRecorder : public TPromptScript {
 public:
  PromptRecorder() { TPrompter::SetScript(this); }
  ~PromptRecorder() override { TPrompter::SetScript(nullptr); }
  QStringList messages;
  QStringList questions;
  std::vector<bool> answers;
  void Message(const QString& text) override { messages << text; }
  bool Question(const QString& text) override;
};

}  // namespace scr::test
