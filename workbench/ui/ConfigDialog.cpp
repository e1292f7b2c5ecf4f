/*
 * Edits the studio configuration, with server definitions on the first tab and log options on the
 * second, all written back through TStudioConfig. The editable server id combo drives the form:
 * typing or choosing an id reloads that server's fields. loading_ suppresses that reload while the
 * code itself changes the combo's text. OK and Apply both go through SaveAll, which writes the
 * current server and the log options and saves the file. Apply then disables itself and reloads
 * through OnShow, and user edits re-enable it. Open presets an id, loads the fields and runs the
 * dialog modally.
 */
#include "workbench/ui/ConfigDialog.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>
#include <cmath>

#include "workbench/core/StudioConfig.h"

TConfigDialog::TConfigDialog(TStudioConfig& config, QWidget* parent)
    : QDialog(parent), config_(config) {
  setObjectName("ConfigDialog");
  setWindowTitle(QStringLiteral("配置信息管理"));
  pages = new QTabWidget(this);
  auto* basic = new QWidget;
  auto* form = new QFormLayout(basic);
  // Each field is a line edit parented to the dialog and carrying the given object name.
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  };
  cmb_serverId = new QComboBox(this);
  cmb_serverId->setObjectName("cmb_serverId");
  cmb_serverId->setEditable(true);
  txt_servername = edit("txt_servername");
  txt_DbName = edit("txt_DbName");
  txt_note = edit("txt_note");
  EditDefaultInstance = edit("EditDefaultInstance");
  txt_dbUser = edit("txt_dbUser");
  txt_dbpwd = edit("txt_dbpwd");
  txt_dbpwd->setEchoMode(QLineEdit::Password);
  cmb_tls = new QComboBox(this);
  cmb_tls->setObjectName("cmb_tls");
  // Each entry carries its mode name as item data; ReadServer selects by that data and SaveAll
  // stores it.
  cmb_tls->addItem(QStringLiteral("不加密"), QStringLiteral("disable"));
  cmb_tls->addItem(QStringLiteral("加密 (不验证证书)"), QStringLiteral("require"));
  cmb_tls->addItem(QStringLiteral("加密并验证证书和主机名"), QStringLiteral("verify-full"));
  txt_tlsCa = edit("txt_tlsCa");
  txt_tlsCa->setPlaceholderText(QStringLiteral("空: 系统信任的证书"));
  btnDelete = new QPushButton(QStringLiteral("删除服务器定义(&D)"), this);
  form->addRow(QStringLiteral("服务器标识"), cmb_serverId);
  form->addRow(QStringLiteral("服务器名"), txt_servername);
  // txt_DbName holds the port: ReadServer fills it from the port setting and SaveAll writes it
  // back as the second field.
  form->addRow(QStringLiteral("端口"), txt_DbName);
  form->addRow(QStringLiteral("备注"), txt_note);
  form->addRow(QStringLiteral("默认实例"), EditDefaultInstance);
  form->addRow(QStringLiteral("登陆用户"), txt_dbUser);
  form->addRow(QStringLiteral("登陆密码"), txt_dbpwd);
  form->addRow(QStringLiteral("加密连接"), cmb_tls);
  form->addRow(QStringLiteral("CA证书文件"), txt_tlsCa);
  form->addRow(QString(), btnDelete);
  pages->addTab(basic, QStringLiteral("基本信息"));

  auto* log = new QWidget;
  auto* logForm = new QFormLayout(log);
  txt_logpath = edit("txt_logpath");
  btnLogPath = new QPushButton("...", this);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(txt_logpath);
  pathRow->addWidget(btnLogPath);
  logForm->addRow(QStringLiteral("日志保存路径"), pathRow);
  txt_logsize = edit("txt_logsize");
  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(txt_logsize);
  sizeRow->addWidget(new QLabel(QStringLiteral("千字节(KB)")));
  logForm->addRow(QStringLiteral("日志文件大小"), sizeRow);
  txt_distance = edit("txt_distance");
  auto* daysRow = new QHBoxLayout;
  daysRow->addWidget(new QLabel(QStringLiteral("保存最近")));
  daysRow->addWidget(txt_distance);
  daysRow->addWidget(new QLabel(QStringLiteral("天的日志信息")));
  logForm->addRow(daysRow);
  pages->addTab(log, QStringLiteral("日志选项"));

  btnOk = new QPushButton(QStringLiteral("确定"), this);
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnApply = new QPushButton(QStringLiteral("应用"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnApply);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages);
  layout->addLayout(buttons);

  connect(cmb_serverId, &QComboBox::currentTextChanged, this, [this](const QString& id) {
    // Code-driven text changes skip the reload, so filling the list or clearing the id does not
    // overwrite the fields.
    if (loading_) return;
    ReadServer(id.trimmed());
    btnApply->setEnabled(true);
  });
  for (QLineEdit* e : {txt_servername, txt_DbName, txt_note, txt_tlsCa})
    connect(e, &QLineEdit::textEdited, this, [this] { btnApply->setEnabled(true); });
  connect(cmb_tls, &QComboBox::activated, this, [this] { btnApply->setEnabled(true); });
  connect(btnLogPath, &QPushButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), txt_logpath->text());
    if (!folder.isEmpty()) txt_logpath->setText(folder);
  });
  connect(btnOk, &QPushButton::clicked, this, [this] {
    if (SaveAll()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnApply, &QPushButton::clicked, this, [this] {
    if (!SaveAll()) return;
    btnApply->setEnabled(false);
    // OnShow refills the id list, so a newly saved id appears in the drop-down.
    OnShow();
  });
  connect(btnDelete, &QPushButton::clicked, this, &TConfigDialog::DeleteServer);
}

bool TConfigDialog::Open(const QString& id) {
  loading_ = true;
  // The preset id is set with the reload suppressed, and OnShow then loads that server exactly
  // once.
  cmb_serverId->setEditText(id);
  loading_ = false;
  OnShow();
  btnApply->setEnabled(false);
  return exec() == QDialog::Accepted;
}

void TConfigDialog::FillIds() {
  loading_ = true;
  // clear() would also empty the edit text, so the current id is kept and restored after the list
  // is refilled.
  const QString text = cmb_serverId->currentText();
  cmb_serverId->clear();
  cmb_serverId->addItems(config_.ServerIds());
  cmb_serverId->setEditText(text);
  loading_ = false;
}

void TConfigDialog::OnShow() {
  FillIds();
  const TLogOptions log = config_.ReadLogOptions();
  txt_logpath->setText(log.path);
  // Bytes are shown in thousands with integer division; 1500999 bytes shows 1500. Saving
  // multiplies by 1000, so the unit here is decimal kilobytes.
  txt_logsize->setText(QString::number(log.bytes / 1000));
  txt_distance->setText(QString::number(log.days));
  // With a blank id, the server fields are left as they were.
  if (!ServerId().isEmpty()) ReadServer(ServerId());
  pages->setCurrentIndex(0);
}

void TConfigDialog::ReadServer(const QString& id) {
  const TServerSettings s = config_.ReadServer(id, kDefaultPort);
  txt_servername->setText(s.name);
  txt_DbName->setText(s.port);
  txt_dbUser->setText(s.user);
  txt_dbpwd->setText(s.password);
  txt_note->setText(s.note);
  EditDefaultInstance->setText(s.instance);
  // A stored mode that is empty or unknown falls back to VerifyFull, so such a server shows the
  // strictest choice.
  const auto mode = scr::TTlsSettings::ParseMode(s.tls.toStdString())
                        .value_or(scr::TTlsSettings::Mode::VerifyFull);
  cmb_tls->setCurrentIndex(cmb_tls->findData(QString(scr::TTlsSettings::ModeName(mode))));
  txt_tlsCa->setText(s.tlsCa);
}

bool TConfigDialog::SaveAll() {
  // With no id nothing is written, not even the log options, and true lets OK simply close the
  // dialog.
  if (ServerId().isEmpty()) return true;
  config_.WriteServer(ServerId(), {txt_servername->text(), txt_DbName->text(), txt_dbUser->text(),
                                   txt_dbpwd->text(), txt_note->text(), EditDefaultInstance->text(),
                                   cmb_tls->currentData().toString(), txt_tlsCa->text()});
  TLogOptions log;
  log.path = txt_logpath->text();
  // "1.5" becomes 1500 bytes. Text that is not a number converts to 0, and so does a day count
  // that is not an integer.
  log.bytes = std::llround(txt_logsize->text().trimmed().toDouble() * 1000.0);
  log.days = txt_distance->text().trimmed().toInt();
  config_.WriteLogOptions(log);
  // On a failed save, OK does not close the dialog and Apply stays enabled.
  if (!config_.Save()) {
    QMessageBox::critical(this, windowTitle(),
                          QStringLiteral("无法写入文件: ") + config_.WritePath());
    return false;
  }
  return true;
}

void TConfigDialog::DeleteServer() {
  const QString id = ServerId();
  if (id.isEmpty()) return;
  config_.DeleteServer(id);
  // A failed save is reported, but the form is still cleared.
  if (!config_.Save())
    QMessageBox::critical(this, windowTitle(),
                          QStringLiteral("无法写入文件: ") + config_.WritePath());
  // The id is blanked with the reload suppressed, so no empty server is read into the fields.
  loading_ = true;
  cmb_serverId->setEditText(QString());
  loading_ = false;
  for (QLineEdit* e : {txt_servername, txt_DbName, txt_note, EditDefaultInstance, txt_dbUser,
                       txt_dbpwd, txt_tlsCa})
    e->clear();
  // Index 0 is the unencrypted entry.
  cmb_tls->setCurrentIndex(0);
  // Reloading refreshes the id list without the deleted id; the blank id leaves the cleared fields
  // empty.
  OnShow();
}
