/*
 * Builds a two-page stacked wizard: the first page holds three exclusive archive options, each
 * with an indented note, and the second holds the document id, version and file path with a browse
 * button. Prev and Next switch pages through ShowStep, which enables only the buttons that page
 * needs and re-applies the option's field visibility. Every show starts on the first page. Confirm
 * checks the inputs in a fixed order and accepts only when all of them pass; LoadMode turns the
 * chosen option into 1 to 3.
 */
#include "workbench/ui/PutFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

TPutFileDialog::TPutFileDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("PutFileDialog");
  setWindowTitle(QStringLiteral("上传文件对话框"));
  steps = new QStackedWidget(this);
  auto* options = new QWidget;
  auto* optionsLayout = new QVBoxLayout(options);
  optionsLayout->addWidget(new QLabel(QStringLiteral("归档选项")));
  // The lambda captures locals by reference and is only called inside the constructor. Each click
  // re-applies field visibility. All three buttons share the page as parent, so checking one
  // unchecks the others.
  auto choice = [&](const QString& caption, const QString& note) {
    auto* button = new QRadioButton(caption, options);
    optionsLayout->addWidget(button);
    auto* line = new QLabel(note, options);
    line->setIndent(20);
    optionsLayout->addWidget(line);
    connect(button, &QRadioButton::clicked, this, &TPutFileDialog::ApplyChoice);
    return button;
  };
  rbNew = choice(QStringLiteral("直接归档新文件"),
                 QStringLiteral("上传文件到数据服务器，数据服务器归档完成后返回新的文档标识"));
  rbVersion = choice(QStringLiteral("提交新的版本"),
                     QStringLiteral("给定文档标识的基础上,上传文件,提交为新的版本"));
  rbOverwrite = choice(QStringLiteral("覆盖最新版本"),
                       QStringLiteral("给定已归档文档标识和版本号的基础上,重新提交文档"));
  // With this default, LoadMode returns 1 until the user picks another option.
  rbNew->setChecked(true);
  steps->addWidget(options);

  auto* content = new QWidget;
  auto* form = new QFormLayout(content);
  form->addRow(new QLabel(QStringLiteral("归档内容")));
  lblDocID = new QLabel(QStringLiteral("文件ID"));
  txtDocID = new QLineEdit;
  txtDocID->setObjectName("txtDocID");
  form->addRow(lblDocID, txtDocID);
  lblVerno = new QLabel(QStringLiteral("版本号"));
  TxtVerno = new QSpinBox;
  TxtVerno->setObjectName("TxtVerno");
  // The user cannot change the version in the dialog, and this dialog never sets it itself.
  TxtVerno->setReadOnly(true);
  form->addRow(lblVerno, TxtVerno);
  txtFilename = new QLineEdit;
  txtFilename->setObjectName("txtFilename");
  btnChoose = new QPushButton(QStringLiteral("选择(&S)"));
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(txtFilename, 1);
  fileRow->addWidget(btnChoose);
  form->addRow(new QLabel(QStringLiteral("请输入待上传的文件")));
  form->addRow(fileRow);
  steps->addWidget(content);

  btnPrev = new QPushButton(QStringLiteral("上一步(&P)"), this);
  btnNext = new QPushButton(QStringLiteral("下一步(&N)"), this);
  btnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
  btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {btnPrev, btnNext, btnOk, btnCancel}) {
    // None of the four buttons becomes the dialog's default, so Enter in a field neither goes to
    // the next step nor confirms.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(steps);
  layout->addLayout(buttons);

  connect(btnPrev, &QPushButton::clicked, this, [this] { ShowStep(0); });
  connect(btnNext, &QPushButton::clicked, this, [this] { ShowStep(1); });
  connect(btnOk, &QPushButton::clicked, this, &TPutFileDialog::Confirm);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnChoose, &QPushButton::clicked, this, [this] {
    // The browser opens at the path already typed. Cancelling returns an empty string, which
    // leaves the field as it was.
    const QString file = QFileDialog::getOpenFileName(this, QString(), txtFilename->text());
    if (!file.isEmpty()) txtFilename->setText(file);
  });
}

int TPutFileDialog::LoadMode() const {
  if (rbNew->isChecked()) return 1;
  if (rbVersion->isChecked()) return 2;
  if (rbOverwrite->isChecked()) return 3;
  return 0;
}

void TPutFileDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Going back to the first page here means a dialog reused after a finished run does not open on
  // the content page.
  ShowStep(0);
}

void TPutFileDialog::ShowStep(int step) {
  steps->setCurrentIndex(step);
  // Step 0 enables only Next; step 1 enables Prev and OK.
  btnPrev->setEnabled(step == 1);
  btnNext->setEnabled(step == 0);
  btnOk->setEnabled(step == 1);
  ApplyChoice();
}

void TPutFileDialog::ApplyChoice() {
  // The id and version rows are only needed when adding to or overwriting an existing document.
  const bool withId = !rbNew->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lblDocID, txtDocID, lblVerno, TxtVerno})
    w->setVisible(withId);
}

void TPutFileDialog::Confirm() {
  // After a failed check the dialog stays open, jumps to the content page and puts focus on the
  // field at fault.
  auto fail = [this](const QString& text, QWidget* field) {
    QMessageBox::information(this, windowTitle(), text);
    ShowStep(1);
    field->setFocus();
  };
  const QString file = txtFilename->text().trimmed();
  // The checks run in this order: file given, file is an existing regular file, id for options 2
  // and 3, version for option 3. Example: option 2 with a valid file and a blank id stops at the
  // id check.
  if (file.isEmpty()) return fail(QStringLiteral("请输入待归档的文件！"), txtFilename);
  if (!QFileInfo(file).isFile())
    return fail(QStringLiteral("文件不存在，请重新输入待上传的文件！"), txtFilename);
  if (!rbNew->isChecked() && txtDocID->text().trimmed().isEmpty())
    return fail(QStringLiteral("请输入待归档的文档ID！"), txtDocID);
  if (rbOverwrite->isChecked() && TxtVerno->text().trimmed().isEmpty())
    return fail(QStringLiteral("请输入待归档的文档版本号！"), TxtVerno);
  accept();
}
