#pragma once
// TconnectDialog, "连接查询服务器": picks a server id of config.ini and the login.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

class TStudioConfig;

class TconnectDialog : public QDialog {
  Q_OBJECT

 public:
  TconnectDialog(TStudioConfig& config, QWidget* parent = nullptr);

  // Fills the dialog for id the way it is shown; exec() then runs it.
  void Prepare(const QString& id);
  QString ServerId() const { return cmbServerIP->currentText().trimmed(); }

  QComboBox* cmbServerIP;
  QLineEdit* editPort;
  QLineEdit* txtUserName;
  QLineEdit* txtPassword;
  QPushButton* btnConfig;
  QPushButton* btnConnect;
  QPushButton* btnCancel;

 private:
  void FillIds();
  void Confirm();
  void OpenConfig();

  TStudioConfig& config_;
};
