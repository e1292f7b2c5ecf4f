#pragma once
// TPutFileDialog, "上传文件对话框": a two-step wizard (归档选项, 归档内容) for archiving
// a local file as a new document, a new version, or over the latest version.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

class TPutFileDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TPutFileDialog(QWidget* parent = nullptr);

  // 1 new document, 2 new version, 3 over the latest version, 0 none chosen.
  int LoadMode() const;
  void ShowStep(int step);

  QStackedWidget* steps;
  QRadioButton* rbNew;
  QRadioButton* rbVersion;
  QRadioButton* rbOverwrite;
  QLabel* lblDocID;
  QLineEdit* txtDocID;
  QLabel* lblVerno;
  QSpinBox* TxtVerno;
  QLineEdit* txtFilename;
  QPushButton* btnChoose;
  QPushButton* btnPrev;
  QPushButton* btnNext;
  QPushButton* btnOk;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ApplyChoice();
  void Confirm();
};
