#pragma once
// Pictures of dialogs for the documentation: when SCR_SCREENSHOT_DIR is set, a
// test saves the window it has just set up there as name.png.
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace scr::test {

inline void Screenshot(QWidget* window, const QString& name) {
  const QString folder = qEnvironmentVariable("SCR_SCREENSHOT_DIR");
  if (folder.isEmpty() || window == nullptr) return;
  QDir().mkpath(folder);
  window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace scr::test
