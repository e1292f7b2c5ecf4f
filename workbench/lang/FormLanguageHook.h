#pragma once
// Translates each of the program's own forms (the main window and its dialogs,
// classes named T…) through the language configuration the first time it is
// shown. Qt's own boxes and pickers are left alone. Installed on the application.
#include <QObject>

namespace scr {

class TLanguage;

class TFormLanguageHook : public QObject {
  Q_OBJECT

 public:
  explicit TFormLanguageHook(TLanguage& language, QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TLanguage& language_;
};

}  // namespace scr
