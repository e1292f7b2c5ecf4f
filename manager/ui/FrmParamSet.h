#pragma once
// The parameter dialog "参数设置": the system parameters of conf.ini on four pages
// (the remote agent page's tab hidden) and the service's network and security
// settings on a fifth. A fresh dialog per opening; the logic is TParamSetHandler's.
#include <QDialog>
#include <filesystem>

#include "manager/core/ParamSetHandler.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace scr {

class TfrmParamSet : public QDialog {
  Q_OBJECT
 public:
  TfrmParamSet(const std::filesystem::path& paramFile, QWidget* parent = nullptr);

  QTabWidget* Pages() const { return pages_; }
  ParamFields Fields() const;
  void SetFields(const ParamFields& fields);
  // bbOKClick: checks, save, restart message; closes with OK when saved.
  void bbOKClick();

 private:
  void FormShow();
  void ckbRemoteServiceClick();
  QWidget* MakeNetworkPage();
  // A file field with its "..." picker, added to form under label.
  QLineEdit* AddFileRow(QFormLayout* form, const QString& label, const char* name);

  TParamSetHandler handler_;
  QTabWidget* pages_ = nullptr;
  QSpinBox* txt_maxlink_ = nullptr;
  QSpinBox* txt_maxfree_ = nullptr;
  QSpinBox* EditBufferSize_ = nullptr;
  QCheckBox* ckbRemoteService_ = nullptr;
  QLineEdit* eGSFlag_ = nullptr;
  QLineEdit* eGSName_ = nullptr;
  QLineEdit* eServerIP_ = nullptr;
  QLineEdit* eServerLoginID_ = nullptr;
  QLineEdit* eServerPassword_ = nullptr;
  QLineEdit* eAgentPort_ = nullptr;
  QLineEdit* eTimeout_ = nullptr;
  QList<QWidget*> remoteControls_;
  QLineEdit* txt_port_ = nullptr;
  QCheckBox* ckbRunWithWindows_ = nullptr;
  QCheckBox* ckbStartTransService_ = nullptr;
  QCheckBox* ckbStartMin_ = nullptr;
  QCheckBox* chkMinMem_ = nullptr;
  QSpinBox* spnMaxConnections_ = nullptr;
  QComboBox* cmbCompressLevel_ = nullptr;
  QSpinBox* spnFirstPackageTimeout_ = nullptr;
  QSpinBox* spnMaxConnectionsPerAddress_ = nullptr;
  QLineEdit* txtBindAddress_ = nullptr;
  QLineEdit* txtTlsPort_ = nullptr;
  QLineEdit* txtTlsCertificate_ = nullptr;
  QLineEdit* txtTlsKey_ = nullptr;
  QLineEdit* txtTlsClientCA_ = nullptr;
};

}  // namespace scr
