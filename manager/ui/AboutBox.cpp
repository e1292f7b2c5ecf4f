/*
 * Lays out the about dialog. An icon sits beside a column holding the title, the version and a
 * wrapped note on what the parameter dialog edits. Below them, a right-aligned close button
 * accepts the dialog.
 */
#include "manager/ui/AboutBox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace scr {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("关于 数据服务管理工具"));
  // The widgets are created without parents; the layouts set on this dialog reparent them, so the
  // dialog deletes them.
  auto* icon = new QLabel;
  icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
  auto* title = new QLabel(QStringLiteral("数据服务管理工具"));
  QFont big = title->font();
  // The title is four points larger than the default font, and bold.
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  title->setFont(big);
  auto* version = new QLabel(VersionText());
  // The object names let the version and edits labels be looked up by a fixed name.
  version->setObjectName(QStringLiteral("lblVersion"));
  // What the administrator can set here, so nobody edits conf.ini by hand for it.
  auto* edits = new QLabel(QStringLiteral(
      "“服务器参数设定”编辑 conf.ini 的全部服务参数：端口、客户端超时时间、"
      "缓冲区大小、内存优化；网络与安全：最大连接数、压缩级别、首包超时时间、"
      "每个地址的最大连接数、绑定地址、加密端口(TLS)及其证书、私钥和客户端CA证书。"));
  edits->setObjectName(QStringLiteral("lblEdits"));
  edits->setWordWrap(true);
  auto* close = new QPushButton(QStringLiteral("关闭(&C)"));
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* text = new QVBoxLayout;
  text->addWidget(title);
  text->addWidget(version);
  text->addWidget(edits);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addLayout(text, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  // The stretch keeps the button row at the bottom when the dialog is taller than its contents.
  layout->addStretch();
  layout->addLayout(buttons);
  resize(420, 200);
}

QString TAboutBox::VersionText() {
  // SCR_MANAGER_VERSION must expand to a string literal, as QStringLiteral requires.
  return QStringLiteral("当前软件版本:") + QStringLiteral(SCR_MANAGER_VERSION);
}

}  // namespace scr
