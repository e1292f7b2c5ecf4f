/*
 * Builds a form for fetching a document: the document id, a version spin box, and a save folder
 * that is either typed or picked through a folder chooser. OK goes through Confirm, while Cancel
 * goes straight to reject. Confirm is the only path to accept, so a dialog accepted through OK
 * always has a non-blank id and path. The version value is never checked.
 */
#include "workbench/ui/GetFileDialog.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

TGetFileDialog::TGetFileDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("GetFileDialog");
  setWindowTitle(QStringLiteral("获取文件对话框"));
  txtDocID = new QLineEdit(this);
  txtDocID->setObjectName("txtDocID");
  TxtVerno = new QSpinBox(this);
  TxtVerno->setObjectName("TxtVerno");
  txtFilename = new QLineEdit(this);
  txtFilename->setObjectName("txtFilename");
  btnChoose = new QPushButton(QStringLiteral("选择(&S)"), this);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("文件ID"), txtDocID);
  form->addRow(QStringLiteral("版本号"), TxtVerno);
  form->addRow(new QLabel(QStringLiteral("请输入文件保存路径")));
  auto* row = new QHBoxLayout;
  row->addWidget(txtFilename, 1);
  row->addWidget(btnChoose);
  form->addRow(row);
  btnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
  btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  connect(btnOk, &QPushButton::clicked, this, &TGetFileDialog::Confirm);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnChoose, &QPushButton::clicked, this, [this] {
    // The chooser opens at the current text, and the empty result of cancelling it leaves the
    // typed path in place.
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), txtFilename->text());
    if (!folder.isEmpty()) txtFilename->setText(folder);
  });
}

void TGetFileDialog::Confirm() {
  // trimmed() makes whitespace-only input count as empty. The id is tested first, so when both
  // fields are blank only the id message appears and the dialog stays open.
  if (txtDocID->text().trimmed().isEmpty()) {
    QMessageBox::information(this, windowTitle(), QStringLiteral("文档标识不能为空!"));
    return;
  }
  if (txtFilename->text().trimmed().isEmpty()) {
    QMessageBox::information(this, windowTitle(), QStringLiteral("文档保存路径不能为空!"));
    return;
  }
  accept();
}
