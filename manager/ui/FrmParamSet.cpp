/*
 * Shows the conf.ini system parameters and the service's network settings for editing, and leaves
 * all checking and saving to handler_. The constructor builds every page, then FormShow loads
 * handler_.Show() into the widgets through SetFields. On OK, Fields gathers the widgets back into
 * a ParamFields, which handler_.Confirm checks and saves. A failed check names a page and a
 * field's object name, which is why each control is named through Named. The remote agent controls
 * follow their check box, and the network page's maximum connection count drives the read-only
 * client limit on the first page.
 */
#include "manager/ui/FrmParamSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "manager/core/NetworkParamCheck.h"
#include "manager/ui/Named.h"
#include "manager/ui/Prompter.h"

namespace scr {
TfrmParamSet::TfrmParamSet(const std::filesystem::path& paramFile, QWidget* parent)
    : QDialog(parent), handler_(paramFile) {
  setWindowTitle(QStringLiteral("参数设置"));
  pages_ = new QTabWidget;

  auto* trans = new QWidget;
  auto* transForm = new QFormLayout(trans);
  txt_maxlink_ = Named(new QSpinBox, "txt_maxlink");
  // Disabled, so the value changes only through code: SetFields and the connection from
  // spnMaxConnections_.
  txt_maxlink_->setRange(1, INT_MAX);
  txt_maxlink_->setEnabled(false);
  transForm->addRow(QStringLiteral("服务器最大客户端数"), txt_maxlink_);
  txt_maxfree_ = Named(new QSpinBox, "txt_maxfree");
  txt_maxfree_->setRange(1, TParamSetHandler::kMaxTimeout);
  auto* freeRow = new QHBoxLayout;
  freeRow->addWidget(txt_maxfree_, 1);
  freeRow->addWidget(new QLabel(QStringLiteral("秒(s)")));
  transForm->addRow(QStringLiteral("客户端超时时间"), freeRow);
  EditBufferSize_ = Named(new QSpinBox, "EditBufferSize");
  EditBufferSize_->setRange(0, INT_MAX);
  // Only changes the display, with digits grouped by locale; Fields reads value(), so the
  // separators never reach the stored number.
  EditBufferSize_->setGroupSeparatorShown(true);
  transForm->addRow(QStringLiteral("缓冲区大小"), EditBufferSize_);
  pages_->addTab(trans, QStringLiteral("传输参数"));

  auto* remote = new QWidget;
  auto* remoteForm = new QFormLayout(remote);
  ckbRemoteService_ = Named(new QCheckBox(QStringLiteral("启用远程代理功能")), "ckbRemoteService");
  remoteForm->addRow(ckbRemoteService_);
  // Adds a caption and its edit to the remote page and keeps both in remoteControls_, so
  // ckbRemoteServiceClick can enable or disable the whole group.
  auto addRemote = [&](const char* label, QLineEdit* edit) {
    auto* caption = new QLabel(QString::fromUtf8(label));
    remoteForm->addRow(caption, edit);
    remoteControls_ << caption << edit;
    return edit;
  };
  eGSFlag_ = addRemote("公司ＩＤ", Named(new QLineEdit, "eGSFlag"));
  eGSName_ = addRemote("公司名称", Named(new QLineEdit, "eGSName"));
  eServerIP_ = addRemote("远程代理服务器IP", Named(new QLineEdit, "eServerIP"));
  eServerLoginID_ = addRemote("登录用户", Named(new QLineEdit, "eServerLoginID"));
  eServerPassword_ = addRemote("登录口令", Named(new QLineEdit, "eServerPassword"));
  eAgentPort_ = addRemote("端    口", Named(new QLineEdit(QStringLiteral("6082")), "eAgentPort"));
  eTimeout_ = addRemote("最大超时时间(秒)", Named(new QLineEdit(QStringLiteral("60")), "eTimeout"));
  pages_->addTab(remote, QStringLiteral("远程传输代理"));
  // The remote page is built, but its tab stays hidden; bbOKClick shows it only when a check fails
  // on that page.
  pages_->setTabVisible(TParamSetHandler::kRemotePage, false);
  // clicked fires for user clicks only, not for setChecked, so SetFields calls
  // ckbRemoteServiceClick itself after loading the box.
  connect(ckbRemoteService_, &QCheckBox::clicked, this, &TfrmParamSet::ckbRemoteServiceClick);

  auto* portPage = new QWidget;
  auto* portForm = new QFormLayout(portPage);
  txt_port_ = Named(new QLineEdit(QStringLiteral("6081")), "txt_port");
  portForm->addRow(QStringLiteral("传输服务绑定的端口"), txt_port_);
  pages_->addTab(portPage, QStringLiteral("端   口"));

  auto* other = new QWidget;
  auto* otherLayout = new QVBoxLayout(other);
  ckbRunWithWindows_ =
      Named(new QCheckBox(QStringLiteral("开机时运行本程序")), "ckbRunWithWindows");
  ckbStartTransService_ =
      Named(new QCheckBox(QStringLiteral("启动远程传输服务")), "ckbStartTransService");
  ckbStartMin_ = Named(new QCheckBox(QStringLiteral("软件启动后最小化")), "ckbStartMin");
  chkMinMem_ = Named(new QCheckBox(QStringLiteral("运行时最优化内存占用")), "chkMinMem");
  for (QCheckBox* box : {ckbRunWithWindows_, ckbStartTransService_, ckbStartMin_, chkMinMem_})
    otherLayout->addWidget(box);
  otherLayout->addStretch();
  pages_->addTab(other, QStringLiteral("其   他"));
  // Built after the first page because MakeNetworkPage connects spnMaxConnections_ to
  // txt_maxlink_, which must already exist.
  pages_->addTab(MakeNetworkPage(), QStringLiteral("网络与安全"));

  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("bbOK"));
  ok->setDefault(true);
  buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  connect(ok, &QPushButton::clicked, this, &TfrmParamSet::bbOKClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addWidget(buttons);
  // Fixes the width at 460 and takes the height the laid-out pages ask for.
  resize(460, sizeHint().height());
  // Runs last, since SetFields writes to every control built above.
  FormShow();
}

QWidget* TfrmParamSet::MakeNetworkPage() {
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  spnMaxConnections_ = Named(new QSpinBox, "spnMaxConnections");
  spnMaxConnections_->setRange(1, TNetworkParamCheck::kMaxConnections);
  form->addRow(QStringLiteral("最大连接数"), spnMaxConnections_);
  // "服务器最大客户端数" shows the service's limit: it follows this field.
  connect(spnMaxConnections_, &QSpinBox::valueChanged, txt_maxlink_, &QSpinBox::setValue);
  cmbCompressLevel_ = Named(new QComboBox, "cmbCompressLevel");
  // The item data is the stored level: -1 for automatic at index 0, then 0 to 9 at indexes 1 to
  // 10; for example, level 5 sits at index 6.
  cmbCompressLevel_->addItem(QStringLiteral("自动"), -1);
  for (int level = 0; level <= 9; ++level)
    cmbCompressLevel_->addItem(QString::number(level), level);
  form->addRow(QStringLiteral("压缩级别"), cmbCompressLevel_);
  spnFirstPackageTimeout_ = Named(new QSpinBox, "spnFirstPackageTimeout");
  spnFirstPackageTimeout_->setRange(0, TNetworkParamCheck::kMaxFirstPackageSeconds);
  // The special text shows in place of the minimum, so 0 seconds reads as unlimited while value()
  // still returns 0.
  spnFirstPackageTimeout_->setSpecialValueText(QStringLiteral("不限制"));
  spnFirstPackageTimeout_->setSuffix(QStringLiteral(" 秒(s)"));
  form->addRow(QStringLiteral("首包超时时间"), spnFirstPackageTimeout_);
  spnMaxConnectionsPerAddress_ = Named(new QSpinBox, "spnMaxConnectionsPerAddress");
  spnMaxConnectionsPerAddress_->setRange(0, TNetworkParamCheck::kMaxConnections);
  spnMaxConnectionsPerAddress_->setSpecialValueText(QStringLiteral("不限制"));
  form->addRow(QStringLiteral("每个地址的最大连接数"), spnMaxConnectionsPerAddress_);
  txtBindAddress_ = Named(new QLineEdit, "txtBindAddress");
  txtBindAddress_->setPlaceholderText(QStringLiteral("空为本机所有地址；多个地址以逗号分隔"));
  form->addRow(QStringLiteral("绑定地址"), txtBindAddress_);
  txtTlsPort_ = Named(new QLineEdit, "txtTlsPort");
  txtTlsPort_->setPlaceholderText(QStringLiteral("0 或空为不启用"));
  form->addRow(QStringLiteral("加密端口(TLS)"), txtTlsPort_);
  txtTlsCertificate_ = AddFileRow(form, QStringLiteral("证书文件"), "txtTlsCertificate");
  txtTlsKey_ = AddFileRow(form, QStringLiteral("私钥文件"), "txtTlsKey");
  txtTlsClientCA_ = AddFileRow(form, QStringLiteral("客户端CA证书"), "txtTlsClientCA");
  txtTlsClientCA_->setPlaceholderText(QStringLiteral("空为不要求客户端证书"));
  return page;
}

QLineEdit* TfrmParamSet::AddFileRow(QFormLayout* form, const QString& label, const char* name) {
  auto* edit = Named(new QLineEdit, name);
  auto* pick = new QPushButton(QStringLiteral("..."));
  // Names the picker button after its field; for example, txtTlsKey gives txtTlsKeyPick.
  pick->setObjectName(QString::fromLatin1(name) + QStringLiteral("Pick"));
  pick->setFixedWidth(32);
  auto* row = new QHBoxLayout;
  row->addWidget(edit, 1);
  row->addWidget(pick);
  form->addRow(label, row);
  // The lambda captures edit and label by value, so each button fills only its own field long
  // after AddFileRow has returned.
  connect(pick, &QPushButton::clicked, this, [this, edit, label] {
    // An empty field opens the picker in the handler's configuration folder; otherwise the picker
    // opens in the folder that holds the file already named.
    const QString start = edit->text().isEmpty()
                              ? QString::fromStdString(handler_.ConfFolder().string())
                              : QFileInfo(edit->text()).absolutePath();
    const QString file = QFileDialog::getOpenFileName(
        this, label, start, QStringLiteral("PEM (*.pem *.crt *.cer *.key);;所有文件 (*)"));
    // A cancelled picker returns an empty name and leaves the field as it was.
    if (!file.isEmpty()) edit->setText(file);
  });
  return edit;
}

void TfrmParamSet::FormShow() {
  pages_->setCurrentIndex(0);
  SetFields(handler_.Show());
}

void TfrmParamSet::ckbRemoteServiceClick() {
  // Enables or disables every caption and edit collected by addRemote to match the check box; the
  // check box itself stays enabled.
  for (QWidget* control : remoteControls_) control->setEnabled(ckbRemoteService_->isChecked());
}

void TfrmParamSet::SetFields(const ParamFields& f) {
  txt_maxlink_->setValue(f.maxLink.toInt());
  txt_maxfree_->setValue(f.maxFree.toInt());
  EditBufferSize_->setValue(int(f.bufferSize));
  ckbRemoteService_->setChecked(f.remoteService);
  eGSFlag_->setText(f.gsFlag);
  eGSName_->setText(f.gsName);
  eServerIP_->setText(f.serverIp);
  eServerLoginID_->setText(f.loginId);
  eServerPassword_->setText(f.loginPassword);
  eAgentPort_->setText(f.agentPort);
  eTimeout_->setText(f.timeOut);
  txt_port_->setText(f.port);
  ckbRunWithWindows_->setChecked(f.runWithWindows);
  ckbStartTransService_->setChecked(f.startTransService);
  ckbStartMin_->setChecked(f.startMin);
  chkMinMem_->setChecked(f.minMem);
  // Setting this emits valueChanged whenever the value changes, which copies it into txt_maxlink_
  // through the connection made in MakeNetworkPage.
  spnMaxConnections_->setValue(f.maxConnections);
  // findData gives -1 for a level with no item, such as 12, and std::max turns that into index 0,
  // the automatic entry.
  cmbCompressLevel_->setCurrentIndex(std::max(0, cmbCompressLevel_->findData(f.compressLevel)));
  spnFirstPackageTimeout_->setValue(f.firstPackageTimeout);
  spnMaxConnectionsPerAddress_->setValue(f.maxConnectionsPerAddress);
  txtBindAddress_->setText(f.bindAddress);
  txtTlsPort_->setText(f.tlsPort);
  txtTlsCertificate_->setText(f.tlsCertificate);
  txtTlsKey_->setText(f.tlsKey);
  txtTlsClientCA_->setText(f.tlsClientCA);
  // Writes maxLink again, because setting spnMaxConnections_ above may have replaced it with
  // maxConnections.
  txt_maxlink_->setValue(f.maxLink.toInt());
  ckbRemoteServiceClick();
}

ParamFields TfrmParamSet::Fields() const {
  ParamFields f;
  f.maxLink = txt_maxlink_->text();
  // cleanText drops any prefix, suffix and surrounding spaces; none are set on txt_maxfree_, whose
  // unit sits in a separate label.
  f.maxFree = txt_maxfree_->cleanText();
  f.bufferSize = EditBufferSize_->value();
  f.remoteService = ckbRemoteService_->isChecked();
  f.gsFlag = eGSFlag_->text();
  f.gsName = eGSName_->text();
  f.serverIp = eServerIP_->text();
  f.loginId = eServerLoginID_->text();
  f.loginPassword = eServerPassword_->text();
  f.agentPort = eAgentPort_->text();
  f.timeOut = eTimeout_->text();
  f.port = txt_port_->text();
  f.runWithWindows = ckbRunWithWindows_->isChecked();
  f.startTransService = ckbStartTransService_->isChecked();
  f.startMin = ckbStartMin_->isChecked();
  f.minMem = chkMinMem_->isChecked();
  f.maxConnections = spnMaxConnections_->value();
  // Reads the item data, not the index, so automatic gives -1 and level 0 gives 0.
  f.compressLevel = cmbCompressLevel_->currentData().toInt();
  f.firstPackageTimeout = spnFirstPackageTimeout_->value();
  f.maxConnectionsPerAddress = spnMaxConnectionsPerAddress_->value();
  f.bindAddress = txtBindAddress_->text();
  f.tlsPort = txtTlsPort_->text();
  f.tlsCertificate = txtTlsCertificate_->text();
  f.tlsKey = txtTlsKey_->text();
  f.tlsClientCA = txtTlsClientCA_->text();
  return f;
}

void TfrmParamSet::bbOKClick() {
  // Confirm receives the values as the user left them. It returns ok, the failing page and field
  // name, a message, and whether a restart is needed.
  const TParamSetHandler::Outcome outcome = handler_.Confirm(Fields());
  if (!outcome.ok) {
    // A failing field on the hidden remote page shows that page, or the dialog could
    // never be confirmed.
    if (outcome.page == TParamSetHandler::kRemotePage)
      pages_->setTabVisible(TParamSetHandler::kRemotePage, true);
    // Switches to the failing page before the warning, so the user sees the field the warning is
    // about.
    pages_->setCurrentIndex(outcome.page);
    TPrompter::Warn(this, outcome.message);
    // findChild with an empty name matches any child widget, so the isEmpty test leaves focus
    // where it is when Confirm names no field.
    if (auto* field = findChild<QWidget*>(outcome.field); field && !outcome.field.isEmpty())
      field->setFocus();
    return;
  }
  // After a successful confirm, the timeout text is checked once more: text that is not a whole
  // number, such as an empty field or "1.5", goes back to 60 in the field.
  bool timeoutOk = false;
  eTimeout_->text().trimmed().toInt(&timeoutOk);
  if (!timeoutOk) eTimeout_->setText(QStringLiteral("60"));
  // The restart notice comes before accept, so it shows while the dialog is still open.
  if (outcome.restart) TPrompter::Info(this, QString::fromUtf8(TParamSetHandler::kRestartMessage));
  accept();
}

}  // namespace scr
