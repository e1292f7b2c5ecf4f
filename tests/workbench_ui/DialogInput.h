#pragma once
// Filling a dialog the way a person would: a text box by its object name, a
// button by its caption.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace scr::test {

inline void Fill(QWidget* dialog, const char* name, const QString& text) {
  auto* box = dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
  QVERIFY(box != nullptr);
  box->setText(text);
}

inline void Press(QWidget* dialog, const QString& caption) {
  for (auto* button : dialog->findChildren<QPushButton*>()) {
    if (button->text() == caption) {
      button->click();
      return;
    }
  }
  QFAIL("button not found");
}

}  // namespace scr::test
