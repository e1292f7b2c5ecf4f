#pragma once
// What the framework asks of the main window: messages and questions, dialogs,
// the enabled state of commands, the visible page and rebuilds of the tree and the
// lists. The window implements it with widgets; tests implement it with a script,
// so no modal box ever opens in a test.
#include <QString>

namespace scr {

class TInstance;
class TUserInfo;

// Commands whose controls (tool bar, menu, pop-up) change their enabled state.
enum class MgrCommand {
  kStartService,
  kStopService,
  kNewInstance,
  kEditInstance,
  kDeleteInstance,
  kAddUser,
  kEditUser,
  kDeleteUser,
};
inline constexpr int kMgrCommandCount = 8;

enum class MgrPage { kInstances, kUsers, kProcessInfo };

// New (101) or edit (103), as the dialogs are opened.
enum class DialogMode { kNew = 101, kEdit = 103 };

class TMgrView {
 public:
  virtual ~TMgrView() = default;
  virtual void ShowInfo(const QString& text) = 0;
  virtual void ShowError(const QString& text) = 0;
  // A warning with OK and Cancel, Cancel the default; true for OK.
  virtual bool ConfirmWarning(const QString& text) = 0;
  virtual void SetCommandEnabled(MgrCommand command, bool enabled) = 0;
  virtual void ShowPage(MgrPage page) = 0;
  // The view reads the framework's collections again.
  virtual void RebuildInstanceTree() = 0;
  virtual void RebuildUserTree() = 0;
  virtual void SelectUserRoot() = 0;
  virtual void RebuildLists() = 0;
  // Busy cursor while a service action runs.
  virtual void SetBusy(bool busy) = 0;
  // The dialogs edit the object they are given; true when confirmed.
  virtual bool ExecInstanceDialog(TInstance& instance, DialogMode mode) = 0;
  virtual bool ExecUserDialog(TUserInfo& user, DialogMode mode) = 0;
  virtual void ExecParamDialog() = 0;
  virtual void ExecAboutBox() = 0;
  // Opens a document with the desktop's program; false when that failed.
  virtual bool OpenDocument(const QString& path) = 0;
};

}  // namespace scr
