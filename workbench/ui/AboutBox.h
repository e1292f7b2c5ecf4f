#pragma once
// The about box: the application title and the program's four-part version.
#include <QDialog>

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  static QString VersionLine();
};
