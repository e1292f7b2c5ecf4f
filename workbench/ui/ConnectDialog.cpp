/*
 * Builds the connect form (an editable server id box with a ".." button, port, user name and a
 * masked password) and checks it before accepting. Prepare fills the id list from the config and
 * chooses the id to show, and the caller then runs exec(). Confirm accepts only with a non-blank
 * id and port. OpenConfig runs TConfigDialog over the same config and then reloads the id list,
 * keeping the text in the box.
 */
#include "workbench/ui/ConnectDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

#include "workbench/core/StudioConfig.h"
#include "workbench/ui/ConfigDialog.h"

TconnectDialog::TconnectDialog(TStudioConfig& config, QWidget* parent)
    : QDialog(parent), config_(config) {
  setObjectName("connectDialog");
  setWindowTitle(QStringLiteral("连接查询服务器"));
  cmbServerIP = new QComboBox(this);
  cmbServerIP->setObjectName("cmbServerIP");
  // Editable, so an id that is not in the list can still be typed.
  cmbServerIP->setEditable(true);
  btnConfig = new QPushButton("..", this);
  btnConfig->setObjectName("btnConfig");
  editPort = new QLineEdit(this);
  editPort->setObjectName("editPort");
  txtUserName = new QLineEdit(this);
  txtUserName->setObjectName("txtUserName");
  txtPassword = new QLineEdit(this);
  txtPassword->setObjectName("txtPassword");
  txtPassword->setEchoMode(QLineEdit::Password);
  auto* idRow = new QHBoxLayout;
  idRow->addWidget(cmbServerIP, 1);
  idRow->addWidget(btnConfig);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("服务器"), idRow);
  form->addRow(QStringLiteral("端口"), editPort);
  form->addRow(QStringLiteral("用户名"), txtUserName);
  form->addRow(QStringLiteral("密码"), txtPassword);
  btnConnect = new QPushButton(QStringLiteral("连接(&L)"), this);
  btnConnect->setObjectName("btnConnect");
  btnConnect->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
  btnCancel->setObjectName("btnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnConnect);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  connect(btnConnect, &QPushButton::clicked, this, &TconnectDialog::Confirm);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnConfig, &QPushButton::clicked, this, &TconnectDialog::OpenConfig);
}

// Clearing and refilling the box would replace its edit text, so the text is saved first and put
// back afterwards.
void TconnectDialog::FillIds() {
  const QString text = cmbServerIP->currentText();
  cmbServerIP->clear();
  cmbServerIP->addItems(config_.ServerIds());
  cmbServerIP->setEditText(text);
}

// A known id wins, then the stored default if it is still known, else the box is left empty.
// Example: ids {a, b} and default "c": id "b" shows "b", and id "x" shows nothing.
void TconnectDialog::Prepare(const QString& id) {
  FillIds();
  const QStringList ids = config_.ServerIds();
  QString shown = config_.DefaultServer();
  if (!ids.contains(shown)) shown.clear();
  if (ids.contains(id)) shown = id;
  cmbServerIP->setEditText(shown);
  // Keeps the list selection in step with the text. It is skipped for an empty id because indexOf
  // would give -1.
  if (!shown.isEmpty()) cmbServerIP->setCurrentIndex(ids.indexOf(shown));
  // The port comes from the config whichever server is shown.
  editPort->setText(config_.DialogPort());
}

void TconnectDialog::Confirm() {
  // Both checks use trimmed text, so a value of only spaces counts as empty.
  if (ServerId().isEmpty() || editPort->text().trimmed().isEmpty()) {
    QMessageBox::information(this, windowTitle(), QStringLiteral("请输入具体的登陆服务器和端口！"));
    return;
  }
  accept();
}

// The config dialog opens on the current id. When it is confirmed, its id becomes the box text,
// and FillIds then picks up any ids added or deleted there.
void TconnectDialog::OpenConfig() {
  TConfigDialog dialog(config_, this);
  if (dialog.Open(ServerId())) cmbServerIP->setEditText(dialog.ServerId());
  FillIds();
}
