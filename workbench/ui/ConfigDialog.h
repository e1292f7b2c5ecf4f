#pragma once
// TConfigDialog, "配置信息管理": the server definitions and log options of config.ini.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

class TStudioConfig;

class TConfigDialog : public QDialog {
  Q_OBJECT

 public:
  // The default the port box offers for a server without a stored port.
  static constexpr const char* kDefaultPort = "6081";

  TConfigDialog(TStudioConfig& config, QWidget* parent = nullptr);

  // Shows the dialog for id; true when confirmed.
  bool Open(const QString& id);
  QString ServerId() const { return cmb_serverId->currentText().trimmed(); }

  QTabWidget* pages;
  QComboBox* cmb_serverId;
  QLineEdit* txt_servername;
  QLineEdit* txt_DbName;
  QLineEdit* txt_note;
  QLineEdit* EditDefaultInstance;
  QLineEdit* txt_dbUser;
  QLineEdit* txt_dbpwd;
  QComboBox* cmb_tls;  // disable, require, verify-full
  QLineEdit* txt_tlsCa;
  QPushButton* btnDelete;
  QLineEdit* txt_logpath;
  QPushButton* btnLogPath;
  QLineEdit* txt_logsize;
  QLineEdit* txt_distance;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QPushButton* btnApply;

 private:
  void OnShow();
  void ReadServer(const QString& id);
  void FillIds();
  bool SaveAll();
  void DeleteServer();

  TStudioConfig& config_;
  bool loading_ = false;
};
