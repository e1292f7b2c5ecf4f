/*
 * Builds the about dialog in its constructor: a bold title four points larger than the default,
 * the version line, and a right-aligned OK button that accepts the dialog, stacked vertically.
 */
#include "workbench/ui/AboutBox.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "workbench/lang/FormTranslator.h"

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  // The title and the version line follow the application's title and version.
  setWindowTitle(QStringLiteral("关于 ") + QApplication::applicationDisplayName());
  // The window title and the version label hold texts built at run time, and both are marked with
  // MarkRuntimeText.
  scr::TFormTranslator::MarkRuntimeText(this);
  auto* title = new QLabel(QApplication::applicationDisplayName(), this);
  QFont font = title->font();
  font.setPointSize(font.pointSize() + 4);
  font.setBold(true);
  title->setFont(font);
  auto* version = new QLabel(VersionLine(), this);
  version->setObjectName("lblVersion");
  scr::TFormTranslator::MarkRuntimeText(version);
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addWidget(version);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

QString TAboutBox::VersionLine() {
  // QStringLiteral needs a literal, so SCR_VERSION must expand to a string literal when building.
  return QStringLiteral("当前软件版本:") + QStringLiteral(SCR_VERSION);
}
