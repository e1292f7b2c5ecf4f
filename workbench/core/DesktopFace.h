#pragma once
// The workbench's one way to ask the person at the screen anything: message boxes,
// questions, file pickers and opening a file with the desktop's program. Forms get
// the real one (ui/); tests give a scripted one, so no modal box opens in a test.

#include <QString>

enum class TMessageKind { Information, Warning, Error };

class TDesktopFace {
 public:
  virtual ~TDesktopFace() = default;

  virtual void ShowMessage(const QString& text, TMessageKind kind = TMessageKind::Information,
                           const QString& caption = QString()) = 0;
  // A yes/no question; true for yes. "No" is the default button unless cancelIsDefault
  // is false, so that Return never confirms a delete.
  virtual bool Ask(const QString& text, const QString& caption = QString(),
                   bool cancelIsDefault = true) = 0;
  // A warning with the buttons 是 and 否, 否 the default (the report designer's
  // deletes); a face without such a box asks it as Ask does.
  virtual bool AskYesNo(const QString& text) { return Ask(text); }
  // Filters in Qt's form ("SQL (*.sql);;文本 (*.txt)"); an empty result means cancelled.
  virtual QString PickOpenFile(const QString& caption, const QString& startPath,
                               const QString& filter) = 0;
  virtual QString PickSaveFile(const QString& caption, const QString& startPath,
                               const QString& filter, QString* chosenFilter = nullptr) = 0;
  virtual QString PickFolder(const QString& caption, const QString& startPath) = 0;
  virtual bool OpenWithDesktop(const QString& path) = 0;
};
