#pragma once
// The instance dialog "数据库实例定义": connection values, document store and query
// schemes of one instance, with the connection test and the creation of the
// document tables. Database work runs on the framework's database thread; the
// dialog stays live and shows a busy bar with "取消" meanwhile. A confirmed scheme
// is written to the database behind any running job, and the dialog closes only
// once every such write has ended (a failure is shown).
#include <QDialog>
#include <optional>
#include <set>

#include "manager/core/InstanceDialogHandler.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace scr {

class TQBFramework;
class TDbWorker;

class TInstanceDialog : public QDialog {
  Q_OBJECT
 public:
  TInstanceDialog(TInstance& instance, DialogMode mode, TQBFramework& framework,
                  QWidget* parent = nullptr);
  // Drops the answer of a running database job.
  ~TInstanceDialog() override;

  QTabWidget* Pages() const { return pages_; }
  InstanceFields Fields() const;
  void SetFields(const InstanceFields& fields);
  bool Busy() const { return busyJob_ != 0 || !slnJobs_.empty(); }
  // Scheme writes submitted and not yet ended.
  int PendingSchemeWrites() const { return static_cast<int>(slnJobs_.size()); }
  // Closing waits for the scheme writes.
  void done(int result) override;
  QTreeWidget* SchemeList() const { return lvSln_; }

  // The buttons' handlers.
  void OkClick();
  void btnConnectDBClick();
  void btnCreateDBTablesClick();
  void CancelDbClick();
  void NewSlnClick();
  void EditSlnClick();
  void DeleteSlnClick();

 private:
  QWidget* BuildDatabasePage();
  QWidget* BuildStorePage();
  QWidget* BuildSlnPage();
  void KindChanged();
  void ChooseDatabase();
  void ChooseStoreFolder();
  void RunDbJob(DbJob job);
  void DbFinished(int id, bool ok, const QString& message);
  void SetBusy(int job);
  void ShowBusy();
  void FillSlnList();
  void WriteSln(const TSln& sln);

  TInstanceDialogHandler handler_;
  TDbWorker& db_;
  int busyJob_ = 0;
  std::set<int> slnJobs_;
  std::optional<int> closing_;  // the result to close with once the writes ended
  QTabWidget* pages_ = nullptr;
  QLineEdit* txtName_ = nullptr;
  QLineEdit* txtNote_ = nullptr;
  QComboBox* cmb_dbType_ = nullptr;
  QLineEdit* txtServer_ = nullptr;
  QLineEdit* txtDataBase_ = nullptr;
  QPushButton* btnDataBase_ = nullptr;
  QLineEdit* txt_username_ = nullptr;
  QLineEdit* txt_pwd_ = nullptr;
  QSpinBox* txt_tranwait_ = nullptr;
  QPushButton* btnConnectDB_ = nullptr;
  QComboBox* cmbSecurity_ = nullptr;
  QCheckBox* ChkVerify_ = nullptr;
  QCheckBox* chkRealSync_ = nullptr;
  QRadioButton* rdbDefault_ = nullptr;
  QRadioButton* rdbCustom_ = nullptr;
  QLineEdit* txtDefaultPath_ = nullptr;
  QLineEdit* txtSavePath_ = nullptr;
  QCheckBox* ChkCreateFoldByUser_ = nullptr;
  QCheckBox* ChkAutoCreateFold_ = nullptr;
  QPushButton* btnCreateDBTables_ = nullptr;
  QTreeWidget* lvSln_ = nullptr;
  QProgressBar* busyBar_ = nullptr;
  QPushButton* btnCancelDb_ = nullptr;
  QPushButton* btnOk_ = nullptr;
};

}  // namespace scr
