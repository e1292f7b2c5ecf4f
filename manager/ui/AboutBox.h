#pragma once
// The about box "关于 数据服务管理工具": the program's version as
// major.minor.release.build and a close button.
#include <QDialog>

namespace scr {

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  // "当前软件版本:" followed by the four parts of the version.
  static QString VersionText();
};

}  // namespace scr
