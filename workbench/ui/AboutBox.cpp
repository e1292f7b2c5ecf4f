#include "workbench/ui/AboutBox.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle(QStringLiteral("关于 ") + QApplication::applicationDisplayName());
  auto* title = new QLabel(QApplication::applicationDisplayName(), this);
  QFont font = title->font();
  font.setPointSize(font.pointSize() + 4);
  font.setBold(true);
  title->setFont(font);
  auto* version = new QLabel(VersionLine(), this);
  version->setObjectName("lblVersion");
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addWidget(version);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

QString TAboutBox::VersionLine() {
  return QStringLiteral("当前软件版本:") + QStringLiteral(SCR_VERSION);
}
