#pragma once
// TGetFileDialog, "获取文件对话框": the id of a document and the folder to fetch it to.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

class TGetFileDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TGetFileDialog(QWidget* parent = nullptr);

  QLineEdit* txtDocID;
  QSpinBox* TxtVerno;  // shown; a download always fetches the latest version
  QLineEdit* txtFilename;
  QPushButton* btnChoose;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 private:
  void Confirm();
};
