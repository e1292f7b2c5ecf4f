/*
 * Edits one database instance over three tabs. handler_ loads the fields, lists the kinds, gives
 * hints and checks on OK, while the framework's database worker db_ runs connection tests, table
 * creation and scheme writes on its own thread. Two kinds of job are tracked: one foreground job
 * in busyJob_, where 0 means none, and any number of scheme writes in slnJobs_. DbFinished sorts
 * each result into one of these by its id, and ShowBusy redraws the progress bar, cancel button
 * and cursor from them. done holds back closing until the scheme writes end, and the pending
 * result waits in closing_.
 */
#include "manager/ui/InstanceDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "manager/core/QBFramework.h"
#include "manager/core/SlnDialogHandler.h"
#include "manager/ui/Named.h"
#include "manager/ui/Prompter.h"
#include "manager/ui/SlnDialog.h"
#include "platform/db/odbc/OdbcDataSources.h"

namespace scr {
namespace {

// Puts a field and its button side by side; only the field stretches, so the button keeps its
// size.
QHBoxLayout* Row(QWidget* a, QWidget* b) {
  auto* row = new QHBoxLayout;
  row->addWidget(a, 1);
  row->addWidget(b);
  return row;
}

}  // namespace

TInstanceDialog::TInstanceDialog(TInstance& instance, DialogMode mode, TQBFramework& framework,
                                 QWidget* parent)
    : QDialog(parent),
      handler_(instance, mode, framework.Instances(), framework.Folders().cache),
      db_(framework.Database()) {
  setWindowTitle(QStringLiteral("数据库实例定义"));
  pages_ = new QTabWidget;
  pages_->addTab(BuildDatabasePage(), QStringLiteral("数据库定义"));
  pages_->addTab(BuildStorePage(), QStringLiteral("文件存储选项"));
  pages_->addTab(BuildSlnPage(), QStringLiteral("表联合查询列表"));

  busyBar_ = Named(new QProgressBar, "busyBar");
  // A range of 0 to 0 makes the bar an indeterminate busy indicator rather than a percentage.
  busyBar_->setRange(0, 0);
  btnCancelDb_ = Named(new QPushButton(QStringLiteral("取消")), "btnCancelDb");
  connect(btnCancelDb_, &QPushButton::clicked, this, &TInstanceDialog::CancelDbClick);
  btnOk_ = Named(new QPushButton(QStringLiteral("确定")), "btnOk");
  btnOk_->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("取消"));
  connect(btnOk_, &QPushButton::clicked, this, &TInstanceDialog::OkClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(busyBar_, 1);
  bottom->addWidget(btnCancelDb_);
  bottom->addStretch();
  bottom->addWidget(btnOk_);
  bottom->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addLayout(bottom);
  // Every result from db_ arrives in DbFinished, including ids this dialog never submitted, which
  // DbFinished ignores.
  connect(&db_, &TDbWorker::finished, this, &TInstanceDialog::DbFinished);

  pages_->setCurrentIndex(0);
  SetFields(handler_.Open());
  txtName_->setReadOnly(mode == DialogMode::kEdit);
  FillSlnList();
  // Starts with no foreground job, which hides the progress bar and the cancel button.
  SetBusy(0);
  resize(520, sizeHint().height());
}

TInstanceDialog::~TInstanceDialog() {
  // busyJob_ is 0 when no foreground job runs, so only a running job is cancelled.
  if (busyJob_ != 0) db_.Cancel(busyJob_);
}

QWidget* TInstanceDialog::BuildDatabasePage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  txtName_ = Named(new QLineEdit, "txtName");
  form->addRow(QStringLiteral("实例名称"), txtName_);
  txtNote_ = Named(new QLineEdit, "txtNote");
  form->addRow(QStringLiteral("描述信息"), txtNote_);
  cmb_dbType_ = Named(new QComboBox, "cmb_dbType");
  form->addRow(QStringLiteral("数据库类型"), cmb_dbType_);
  txtServer_ = Named(new QLineEdit, "txtServer");
  form->addRow(QStringLiteral("数据库服务器"), txtServer_);
  txtDataBase_ = Named(new QLineEdit, "txtDataBase");
  btnDataBase_ = Named(new QPushButton(QStringLiteral("...")), "btnDataBase");
  btnDataBase_->setMaximumWidth(32);
  connect(btnDataBase_, &QPushButton::clicked, this, &TInstanceDialog::ChooseDatabase);
  form->addRow(QStringLiteral("数据库/数据源名称"), Row(txtDataBase_, btnDataBase_));
  txt_username_ = Named(new QLineEdit, "txt_username");
  form->addRow(QStringLiteral("用户名称"), txt_username_);
  txt_pwd_ = Named(new QLineEdit, "txt_pwd");
  txt_pwd_->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("口    令"), txt_pwd_);
  txt_tranwait_ = Named(new QSpinBox, "txt_tranwait");
  // Keeps the transaction timeout between 30 and 1200 seconds; SetFields replaces the 300 default.
  txt_tranwait_->setRange(30, 1200);
  txt_tranwait_->setValue(300);
  auto* tranRow = new QHBoxLayout;
  tranRow->addWidget(txt_tranwait_, 1);
  tranRow->addWidget(new QLabel(QStringLiteral("秒")));
  form->addRow(QStringLiteral("事务超时时间"), tranRow);
  btnConnectDB_ = Named(new QPushButton(QStringLiteral("测试数据库连接")), "btnConnectDB");
  connect(btnConnectDB_, &QPushButton::clicked, this, &TInstanceDialog::btnConnectDBClick);
  form->addRow(QString(), btnConnectDB_);
  cmbSecurity_ = Named(new QComboBox, "cmbSecurity");
  // The item index is the stored security value, since Fields reads currentIndex, so these four
  // must stay in this order.
  cmbSecurity_->addItems({QStringLiteral("无"), QStringLiteral("一般加密"),
                          QStringLiteral("DES加密"), QStringLiteral("MD5加密")});
  form->addRow(QStringLiteral("加密方式"), cmbSecurity_);
  ChkVerify_ = Named(new QCheckBox(QStringLiteral("该实例需要密码认证")), "ChkVerify");
  form->addRow(ChkVerify_);
  chkRealSync_ = Named(new QCheckBox(QStringLiteral("进行实时跟踪")), "chkRealSync");
  form->addRow(chkRealSync_);
  // Connected last, because KindChanged uses txtServer_, txtDataBase_ and btnDataBase_, which
  // exist only from this point.
  connect(cmb_dbType_, &QComboBox::currentIndexChanged, this, &TInstanceDialog::KindChanged);
  return page;
}

QWidget* TInstanceDialog::BuildStorePage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* group = new QButtonGroup(page);
  rdbDefault_ = Named(new QRadioButton(QStringLiteral("默认文件存储")), "rdbDefault");
  rdbCustom_ = Named(new QRadioButton(QStringLiteral("自定义文件存储")), "rdbCustom");
  group->addButton(rdbDefault_);
  // QButtonGroup is exclusive by default, so checking one storage choice unchecks the other.
  group->addButton(rdbCustom_);
  txtDefaultPath_ = Named(new QLineEdit, "txtDefaultPath");
  txtDefaultPath_->setReadOnly(true);
  txtSavePath_ = Named(new QLineEdit, "txtSavePath");
  auto* choose = new QPushButton(QStringLiteral("..."));
  choose->setMaximumWidth(32);
  connect(choose, &QPushButton::clicked, this, &TInstanceDialog::ChooseStoreFolder);
  auto* defaultBox = new QGroupBox;
  auto* defaultForm = new QFormLayout(defaultBox);
  defaultForm->addRow(rdbDefault_);
  defaultForm->addRow(QStringLiteral("存放路径"), txtDefaultPath_);
  auto* customBox = new QGroupBox;
  auto* customForm = new QFormLayout(customBox);
  customForm->addRow(rdbCustom_);
  customForm->addRow(QStringLiteral("存放路径"), Row(txtSavePath_, choose));
  ChkCreateFoldByUser_ =
      Named(new QCheckBox(QStringLiteral("依据用户名创立子文件夹存放文件")), "ChkCreateFoldByUser");
  ChkAutoCreateFold_ = Named(new QCheckBox(QStringLiteral("自动创建文件夹")), "ChkAutoCreateFold");
  btnCreateDBTables_ =
      Named(new QPushButton(QStringLiteral("创建数据库档案表(&C)")), "btnCreateDBTables");
  connect(btnCreateDBTables_, &QPushButton::clicked, this,
          &TInstanceDialog::btnCreateDBTablesClick);
  layout->addWidget(defaultBox);
  layout->addWidget(customBox);
  layout->addWidget(ChkCreateFoldByUser_);
  layout->addWidget(ChkAutoCreateFold_);
  layout->addWidget(btnCreateDBTables_, 0, Qt::AlignLeft);
  layout->addStretch();
  return page;
}

QWidget* TInstanceDialog::BuildSlnPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  lvSln_ = Named(new QTreeWidget, "lvSln");
  lvSln_->setRootIsDecorated(false);
  lvSln_->setHeaderLabels({QStringLiteral("联合查询编码"), QStringLiteral("说明")});
  layout->addWidget(lvSln_);
  auto* buttons = new QHBoxLayout;
  auto add = [&](const QString& text, void (TInstanceDialog::*slot)()) {
    auto* button = new QPushButton(text);
    connect(button, &QPushButton::clicked, this, slot);
    buttons->addWidget(button);
  };
  add(QStringLiteral("新增(&N)"), &TInstanceDialog::NewSlnClick);
  add(QStringLiteral("编辑(&E)"), &TInstanceDialog::EditSlnClick);
  add(QStringLiteral("删除(&D)"), &TInstanceDialog::DeleteSlnClick);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(lvSln_, &QTreeWidget::itemDoubleClicked, this, &TInstanceDialog::EditSlnClick);
  return page;
}

void TInstanceDialog::SetFields(const InstanceFields& f) {
  txtName_->setText(f.name);
  txtNote_->setText(f.note);
  // Signals are blocked while the kind list is rebuilt, so clear and addItem don't run KindChanged
  // on a half-filled list; it runs once at the end.
  cmb_dbType_->blockSignals(true);
  cmb_dbType_->clear();
  for (const KindItem& item : TInstanceDialogHandler::KindItems(f.kind))
    cmb_dbType_->addItem(item.caption, item.code);
  // findData gives -1 for a kind not in the list, which leaves no selection; Fields then reports
  // kind 5.
  cmb_dbType_->setCurrentIndex(cmb_dbType_->findData(f.kind));
  cmb_dbType_->blockSignals(false);
  txtServer_->setText(f.server);
  txtDataBase_->setText(f.database);
  txt_username_->setText(f.user);
  txt_pwd_->setText(f.password);
  txt_tranwait_->setValue(f.tranWait);
  cmbSecurity_->setCurrentIndex(f.security);
  ChkVerify_->setChecked(f.verify);
  chkRealSync_->setChecked(f.realSync);
  (f.custom ? rdbCustom_ : rdbDefault_)->setChecked(true);
  txtDefaultPath_->setText(f.defaultPath);
  txtSavePath_->setText(f.savePath);
  ChkCreateFoldByUser_->setChecked(f.folderPerUser);
  ChkAutoCreateFold_->setChecked(f.autoCreate);
  KindChanged();
}

InstanceFields TInstanceDialog::Fields() const {
  InstanceFields f;
  f.name = txtName_->text();
  f.note = txtNote_->text();
  f.kind = cmb_dbType_->currentIndex() < 0 ? 5 : cmb_dbType_->currentData().toInt();
  f.server = txtServer_->text();
  f.database = txtDataBase_->text();
  f.user = txt_username_->text();
  f.password = txt_pwd_->text();
  f.tranWait = txt_tranwait_->value();
  f.security = cmbSecurity_->currentIndex();
  f.verify = ChkVerify_->isChecked();
  f.realSync = chkRealSync_->isChecked();
  f.custom = rdbCustom_->isChecked();
  f.defaultPath = txtDefaultPath_->text();
  f.savePath = txtSavePath_->text();
  f.folderPerUser = ChkCreateFoldByUser_->isChecked();
  f.autoCreate = ChkAutoCreateFold_->isChecked();
  return f;
}

void TInstanceDialog::KindChanged() {
  const int kind = cmb_dbType_->currentData().toInt();
  txtServer_->setPlaceholderText(TInstanceDialogHandler::ServerHint(kind));
  txtDataBase_->setPlaceholderText(TInstanceDialogHandler::DatabaseHint(kind));
  btnDataBase_->setEnabled(TInstanceDialogHandler::DatabasePicker(kind) !=
                           TInstanceDialogHandler::Picker::kNone);
}

void TInstanceDialog::ChooseDatabase() {
  const int kind = cmb_dbType_->currentData().toInt();
  const QString folder = QString::fromStdString(handler_.InstancesFolder().string());
  switch (TInstanceDialogHandler::DatabasePicker(kind)) {
    case TInstanceDialogHandler::Picker::kAccessFile: {
      const QString file =
          QFileDialog::getOpenFileName(this, {}, folder, QStringLiteral("mdb (*.mdb)"));
      if (!file.isEmpty()) txtDataBase_->setText(file);
      break;
    }
    case TInstanceDialogHandler::Picker::kSqliteFile: {
      // A save dialog with DontConfirmOverwrite lets the user name a new SQLite file or pick an
      // existing one without an overwrite prompt. The handler then converts the chosen path into
      // the form it stores.
      const QString file =
          QFileDialog::getSaveFileName(this, {}, folder,
                                       QStringLiteral("SQLite (*.db *.sqlite *.sqlite3);;%1 (*)")
                                           .arg(QStringLiteral("所有文件")),
                                       nullptr, QFileDialog::DontConfirmOverwrite);
      if (!file.isEmpty()) txtDataBase_->setText(handler_.StoredDatabaseFile(file));
      break;
    }
    case TInstanceDialogHandler::Picker::kOdbcSource: {
      QStringList sources;
      for (const auto& name : ListOdbcDataSources()) sources << QString::fromStdString(name);
      // With no data sources there is nothing to choose from, so the user is told and the field is
      // left alone.
      if (sources.isEmpty()) {
        TPrompter::Info(this, QStringLiteral("没有找到 ODBC 数据源。"));
        break;
      }
      bool ok = false;
      // The list is not editable and starts at the first source; ok is false on cancel, which
      // keeps the field unchanged.
      const QString chosen = QInputDialog::getItem(
          this, QStringLiteral("ODBC 数据源"), QStringLiteral("数据源"), sources, 0, false, &ok);
      if (ok) txtDataBase_->setText(chosen);
      break;
    }
    case TInstanceDialogHandler::Picker::kNone:
      break;
  }
}

void TInstanceDialog::ChooseStoreFolder() {
  const QString folder = QFileDialog::getExistingDirectory(this, {}, txtSavePath_->text());
  if (!folder.isEmpty()) txtSavePath_->setText(folder);
}

void TInstanceDialog::OkClick() {
  const auto check = handler_.Confirm(Fields());
  if (!check.ok) {
    // On a failed check the failing tab is shown before the warning, and the dialog stays open.
    pages_->setCurrentIndex(check.page);
    TPrompter::Warn(this, check.message);
    return;
  }
  accept();
}

void TInstanceDialog::RunDbJob(DbJob job) {
  // Returns silently while a job runs or when db_ cannot connect to this kind of database; callers
  // that need a message check CanConnect first.
  if (Busy() || !TDbWorker::CanConnect(job.dbKind)) return;
  if (job.dbKind == kDbSqlite) {
    std::error_code ignored;
    // Only a named SQLite file that does not exist triggers the question. The error_code overload
    // makes a filesystem error count as a missing file instead of throwing.
    if (!job.database.empty() &&
        !std::filesystem::exists(db_.DatabaseFile(job.database), ignored)) {
      // Declining stops the job; accepting marks it to create the file.
      if (!TPrompter::Ask(this, QStringLiteral("数据库文件不存在，是否创建？"))) return;
      job.createFile = true;
    }
  }
  // Submit returns the job's id, which becomes busyJob_ and turns on the busy controls.
  SetBusy(db_.Submit(std::move(job)));
}

void TInstanceDialog::btnConnectDBClick() {
  RunDbJob(TInstanceDialogHandler::Job(DbJob::kTest, Fields()));
}

void TInstanceDialog::btnCreateDBTablesClick() {
  const InstanceFields fields = Fields();
  // Unlike the connection test, table creation tells the user why nothing happens when the kind
  // cannot connect.
  if (!TDbWorker::CanConnect(fields.kind)) {
    TPrompter::Warn(this, QString::fromUtf8(TDbWorker::kConnectFailed));
    return;
  }
  RunDbJob(TInstanceDialogHandler::Job(DbJob::kCreateTables, fields));
}

void TInstanceDialog::CancelDbClick() {
  if (!Busy()) return;
  // The foreground job and all scheme writes are cancelled together; busyJob_ goes to 0, so
  // DbFinished drops a late result for it.
  if (busyJob_ != 0) db_.Cancel(busyJob_);
  busyJob_ = 0;
  // A scheme write given up is a scheme that did not reach the database: say so.
  const bool schemesDropped = !slnJobs_.empty();
  for (int id : slnJobs_) db_.Cancel(id);
  slnJobs_.clear();
  ShowBusy();
  if (schemesDropped) TPrompter::Warn(this, QString::fromUtf8(TDbWorker::kSlnFailed));
  // A close that done held back completes now with the result it asked for, since no scheme write
  // is left to wait for.
  if (closing_) QDialog::done(*closing_);
}

void TInstanceDialog::DbFinished(int id, bool ok, const QString& message) {
  // erase returns 1 only for an id in slnJobs_, so this both tests the id and removes it; a failed
  // write warns but leaves the other writes running.
  if (slnJobs_.erase(id) != 0) {
    ShowBusy();
    if (!ok) TPrompter::Warn(this, message);
    // The last scheme write to finish completes a close that done deferred; for example, OK
    // pressed while two writes ran closes the dialog after the second result.
    if (closing_ && slnJobs_.empty()) QDialog::done(*closing_);
    return;
  }
  // Any other id is not the current foreground job, such as one cancelled before it finished, and
  // is dropped.
  if (id != busyJob_) return;
  SetBusy(0);
  // The busy state is already cleared; only a non-empty message is shown, as information or as a
  // warning depending on ok.
  if (message.isEmpty()) return;
  if (ok)
    TPrompter::Info(this, message);
  else
    TPrompter::Warn(this, message);
}

// Overrides QDialog::done, so accept, reject and the close button all wait for pending scheme
// writes. The result is stored in closing_ and applied when the last write ends or is cancelled.
void TInstanceDialog::done(int result) {
  if (slnJobs_.empty()) {
    QDialog::done(result);
    return;
  }
  closing_ = result;
  // The dialog stays open, showing the busy state, until then.
  ShowBusy();
}

void TInstanceDialog::SetBusy(int job) {
  // A job of 0 clears the foreground job; any other value is an id from db_.Submit.
  busyJob_ = job;
  ShowBusy();
}

void TInstanceDialog::ShowBusy() {
  const bool busy = Busy();
  busyBar_->setVisible(busy);
  btnCancelDb_->setVisible(busy);
  // Both database buttons are disabled while busy, so no second foreground job can start from
  // them; RunDbJob checks Busy as well.
  btnConnectDB_->setEnabled(!busy);
  btnCreateDBTables_->setEnabled(!busy);
  if (busy)
    setCursor(Qt::BusyCursor);
  else
    unsetCursor();
}

void TInstanceDialog::FillSlnList() {
  // Rebuilt from the instance's schemes in order, so a row's index equals its scheme's index,
  // which Edit and Delete pass to Sln and Remove.
  lvSln_->clear();
  const TSlnCollection& schemes = handler_.Instance().schemes;
  for (int i = 0; i < schemes.Count(); ++i) {
    const TSln* sln = schemes.Sln(i);
    new QTreeWidgetItem(lvSln_,
                        {QString::fromStdString(sln->slnId), QString::fromStdString(sln->caption)});
  }
}

void TInstanceDialog::WriteSln(const TSln& sln) {
  // Built from the current form fields rather than the saved instance, so the scheme goes to the
  // database the form names; the scheme itself is copied into the job.
  DbJob job = TInstanceDialogHandler::Job(DbJob::kWriteSln, Fields());
  job.sln = TSlnDialogHandler::Copy(sln);
  // When the kind cannot connect, the scheme stays in memory only and the user is warned.
  if (!TDbWorker::CanConnect(job.dbKind)) {
    TPrompter::Warn(this, QString::fromUtf8(TDbWorker::kSlnFailed));
    return;
  }
  // The database thread runs its jobs in turn: this one waits behind a running one.
  slnJobs_.insert(db_.Submit(std::move(job)));
  ShowBusy();
}

void TInstanceDialog::NewSlnClick() {
  TSlnDialog dialog(std::make_unique<TSlnDialogHandler>(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  // The new scheme joins the instance's collection before the list is redrawn and the write is
  // submitted.
  TSln& added = handler_.Instance().schemes.Add(dialog.TakeScheme());
  FillSlnList();
  WriteSln(added);
}

void TInstanceDialog::EditSlnClick() {
  // With no current item the index is -1; a null result from Sln ends the command without opening
  // a dialog.
  const int index = lvSln_->indexOfTopLevelItem(lvSln_->currentItem());
  TSln* sln = handler_.Instance().schemes.Sln(index);
  if (!sln) return;
  TSlnDialog dialog(std::make_unique<TSlnDialogHandler>(*sln), this);
  if (dialog.exec() != QDialog::Accepted) return;
  *sln = std::move(*dialog.TakeScheme());
  FillSlnList();
  WriteSln(*sln);
}

void TInstanceDialog::DeleteSlnClick() {
  const int index = lvSln_->indexOfTopLevelItem(lvSln_->currentItem());
  const TSln* sln = handler_.Instance().schemes.Sln(index);
  if (!sln) return;
  if (!TPrompter::Ask(
          this, QStringLiteral("确定删除方案<%1>?").arg(QString::fromStdString(sln->slnId)), true))
    return;
  // Removal touches only the instance's collection and the list; no job goes to db_.
  handler_.Instance().schemes.Remove(index);
  FillSlnList();
}

}  // namespace scr
