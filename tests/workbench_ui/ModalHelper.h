#pragma once
// Acting on a modal dialog from a test: the action runs once the dialog's own
// event loop has started (as soon as it is the active modal widget).
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace scr::test {

inline void OnModal(std::function<void(QWidget*)> act, int tries = 200) {
  QTimer::singleShot(tries == 200 ? 0 : 10, [act, tries] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      act(modal);
    } else if (tries > 0) {
      OnModal(act, tries - 1);
    }
  });
}

}  // namespace scr::test
