#pragma once
// The message boxes and questions of the dialogs. Tests install a script that
// records the texts and answers the questions, so no modal box opens in a test.
#include <QString>

class QWidget;

namespace scr {

class TPromptScript {
 public:
  virtual ~TPromptScript() = default;
  virtual void Message(const QString& text) = 0;
  virtual bool Question(const QString& text) = 0;
};

class TPrompter {
 public:
  // An information box.
  static void Info(QWidget* parent, const QString& text);
  // A warning box.
  static void Warn(QWidget* parent, const QString& text);
  // A question with Yes and No (warning: OK and Cancel, Cancel the default); true for
  // Yes or OK.
  static bool Ask(QWidget* parent, const QString& text, bool warning = false);
  // Null restores the real boxes.
  static void SetScript(TPromptScript* script);
};

}  // namespace scr
