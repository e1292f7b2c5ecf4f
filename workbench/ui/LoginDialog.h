#pragma once
// TFrmLogin, "请输入验证信息": the user and password for opening an instance. Keeps
// its texts between uses; Enter in the password box confirms.
#include <QDialog>
#include <QLineEdit>

class TFrmLogin : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmLogin(QWidget* parent = nullptr);

  QLineEdit* txtUserName;
  QLineEdit* txtPassword;

 protected:
  void showEvent(QShowEvent* event) override;
};
