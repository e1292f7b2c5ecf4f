#pragma once
// TFrmLogin, "请输入验证信息": the user and password for opening an instance, with
// the server and instance it is for. Keeps its texts between uses; Enter in the
// password box confirms.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

class TFrmLogin : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmLogin(QWidget* parent = nullptr);

  // Names the server and the instance the login is for.
  void SetTarget(const QString& server, const QString& instance);

  QLabel* lblTarget;
  QLineEdit* txtUserName;
  QLineEdit* txtPassword;

 protected:
  void showEvent(QShowEvent* event) override;
};
