/*
 * Implements TDesktopFace with QMessageBox, QFileDialog and QDesktopServices, parenting every
 * dialog to parent_. An empty caption falls back to the application's display name.
 */
#include "workbench/ui/DesktopDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

void TDesktopDialogs::ShowMessage(const QString& text, TMessageKind kind, const QString& caption) {
  const QString title = caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
  // The kind only chooses which box and icon appear. A value outside the three cases shows
  // nothing.
  switch (kind) {
    case TMessageKind::Information:
      QMessageBox::information(parent_, title, text);
      break;
    case TMessageKind::Warning:
      QMessageBox::warning(parent_, title, text);
      break;
    case TMessageKind::Error:
      QMessageBox::critical(parent_, title, text);
      break;
  }
}

// True only for OK. cancelIsDefault makes Enter pick Cancel, and closing the box counts as false.
bool TDesktopDialogs::Ask(const QString& text, const QString& caption, bool cancelIsDefault) {
  const QString title = caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
  return QMessageBox::question(parent_, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                               cancelIsDefault ? QMessageBox::Cancel : QMessageBox::Ok) ==
         QMessageBox::Ok;
}

// Shown as a warning with No as the default, so only an explicit Yes returns true.
bool TDesktopDialogs::AskYesNo(const QString& text) {
  return QMessageBox::warning(parent_, QApplication::applicationDisplayName(), text,
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) == QMessageBox::Yes;
}

QString TDesktopDialogs::PickOpenFile(const QString& caption, const QString& startPath,
                                      const QString& filter) {
  // Qt returns an empty string when the dialog is cancelled.
  return QFileDialog::getOpenFileName(parent_, caption, startPath, filter);
}

QString TDesktopDialogs::PickSaveFile(const QString& caption, const QString& startPath,
                                      const QString& filter, QString* chosenFilter) {
  // chosenFilter, when given, receives the filter that was picked.
  return QFileDialog::getSaveFileName(parent_, caption, startPath, filter, chosenFilter);
}

QString TDesktopDialogs::PickFolder(const QString& caption, const QString& startPath) {
  return QFileDialog::getExistingDirectory(parent_, caption, startPath);
}

bool TDesktopDialogs::OpenWithDesktop(const QString& path) {
  // The local path is turned into a file URL; the result says whether the desktop could open it.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
