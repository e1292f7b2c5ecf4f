#pragma once
// Drives the modal dialog that the code under test is about to open: `act` runs
// once the dialog is the active modal widget, from the dialog's own event loop.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace scr::test {

inline void OnNextModal(std::function<void(QWidget*)> act, QWidget* previous = nullptr) {
  QTimer::singleShot(0, [act = std::move(act), previous] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == previous) {
      OnNextModal(act, previous);
      return;
    }
    act(modal);
  });
}

}  // namespace scr::test
