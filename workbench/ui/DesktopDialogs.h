#pragma once
// The real TDesktopFace: Qt's message boxes and file dialogs over a parent window,
// and the desktop's default program for opening files.
#include <QWidget>

#include "workbench/core/DesktopFace.h"

class TDesktopDialogs : public TDesktopFace {
 public:
  explicit TDesktopDialogs(QWidget* parent) : parent_(parent) {}

  void ShowMessage(const QString& text, TMessageKind kind, const QString& caption) override;
  bool Ask(const QString& text, const QString& caption, bool cancelIsDefault) override;
  bool AskYesNo(const QString& text) override;
  QString PickOpenFile(const QString& caption, const QString& startPath,
                       const QString& filter) override;
  QString PickSaveFile(const QString& caption, const QString& startPath, const QString& filter,
                       QString* chosenFilter) override;
  QString PickFolder(const QString& caption, const QString& startPath) override;
  bool OpenWithDesktop(const QString& path) override;

 private:
  QWidget* parent_;
};
