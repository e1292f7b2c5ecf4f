#pragma once
// The report runner: builds the condition dialog of a report from its conditions,
// lets the person fill it in (drop-down lists and the lookup grid load their rows
// off the window's thread), checks required values, turns the script into SQL, and
// runs the report's after-script when the dialog closes. It does not run the SQL:
// the modal flows return it and the non-modal dialog hands it to OnExecute.
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TDesktopFace;

namespace scr {

class TLookupPopup;
class TReportConditionDialog;
class TReportDefine;
class TReportDefineCollection;
class TReportDesigner;
class TReportQuery;
struct TReportRelation;
class TUIJunction;

class TReportFramework : public QObject {
  Q_OBJECT
 public:
  // Loads the reports and groups of the scripts folder.
  TReportFramework(TDesktopFace& face, const std::filesystem::path& scriptsFolder,
                   QWidget* window = nullptr);
  ~TReportFramework() override;

  TReportDefineCollection& Reports() const { return *reports_; }
  QWidget* Window() const { return window_; }
  TDesktopFace& Face() const { return face_; }

  // The report list in selection mode, then the chosen report's condition dialog
  // shown modally: the SQL when executed, empty otherwise.
  QString SelectAndBuild();
  // The same for the report with that id, without the list; empty when there is none.
  QString BuildById(const std::string& reportid);
  // The report list in selection mode; the chosen report becomes current and its
  // condition dialog opens without blocking. False when none was chosen.
  bool SelectAndOpen();
  // The report list in management mode, listing every report (the designer).
  void ShowReportList();
  TReportDesigner& Designer() const { return *designer_; }

  // The connection the next requests go to; the host sets it before each run.
  void SetQuery(std::shared_ptr<TReportQuery> query) { query_ = std::move(query); }
  const std::shared_ptr<TReportQuery>& Query() const { return query_; }
  // Receives (sender, SQL) for every execute of the non-modal dialog.
  std::function<void(QObject* sender, const QString& sql)> OnExecute;
  // Called when a condition dialog closes (also when a new one replaces it), with
  // the sending of its after-script: the host runs it at once, or after the run
  // that dialog started has ended. Unset: it is sent at once.
  std::function<void(QObject* dialog, std::function<void()> sendAfterScript)> OnClosed;

  void SetCurrentReport(std::shared_ptr<TReportDefine> report);
  TReportDefine* CurrentReport() const { return report_.get(); }
  const std::shared_ptr<TReportDefine>& CurrentReportShared() const { return report_; }

  // Builds the condition dialog of the report and shows it modally; the SQL when
  // the person executed, empty otherwise.
  QString RunModal(std::shared_ptr<TReportDefine> report);
  // Builds the condition dialog of the current report and shows it on top without
  // waiting; every execute calls OnExecute.
  void OpenConditions();
  // The linked report's SQL with its initial values, the relation's run-time values
  // put in before the conditions'; drop-down lists are loaded first. done gets
  // empty text when the report does not exist.
  void BuildLinked(std::shared_ptr<TReportDefine> linked, const TReportRelation& relation,
                   std::function<void(const QString& sql)> done);

  // For every condition, a blank, paraname, ":" and its value; rebuilt at each run.
  const QString& ConditionSummary() const { return conditionSummary_; }

  // The dialog of the last build (nullptr before the first).
  TReportConditionDialog* ConditionDialog() const { return dialog_; }
  TLookupPopup* LookupPopup() const { return lookup_; }
  const std::vector<TUIJunction*>& Junctions() const { return junctions_; }

  void ClearConditions();
  // The SQL of the current report from the values shown now.
  QString ComposeScript();

 signals:
  // Every drop-down list of the dialog has its rows (or failed to get them).
  void ListsLoaded();
  // The after-script has run (statements sent: count). Its results are ignored;
  // a statement that failed is reported once, with the service's reason.
  void AfterScriptDone(int sent);
  void AfterScriptFailed(const QString& statement, const QString& reason);
  // The designer wrote reports or groups: menus built from them are out of date.
  void ReportsChanged();

 private:
  void CreateConditionPanel();
  void LoadLists();
  void ListDone();
  void CloseOldDialog();
  void RunAfterScript(const TReportDefine& report, const std::shared_ptr<TReportQuery>& query);
  void OpenLookup(TUIJunction* junction);
  void FocusNext(int junctionIndex);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void RebuildSummary();

  std::shared_ptr<TReportDefine> ChooseFromList();

  TDesktopFace& face_;
  std::unique_ptr<TReportDefineCollection> reports_;
  std::unique_ptr<TReportDesigner> designer_;
  QPointer<QWidget> window_;
  std::shared_ptr<TReportQuery> query_;
  // The connection of the dialog shown now: its lists, lookups and after-script
  // stay on it, whatever query the host sets for the next dialog.
  std::shared_ptr<TReportQuery> dialogQuery_;
  std::shared_ptr<TReportDefine> report_;
  QPointer<TReportConditionDialog> dialog_;
  QPointer<TLookupPopup> lookup_;
  std::vector<TUIJunction*> junctions_;
  TUIJunction* lookupJunction_ = nullptr;
  int pendingLists_ = 0;
  QString conditionSummary_;
  QDate today_;
};

}  // namespace scr
