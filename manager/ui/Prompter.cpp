/*
 * Routes every prompt of the dialogs either to an installed TPromptScript or to a modal
 * QMessageBox captioned with the tool's name, with its button texts set in the program's language.
 * When a script is set, Info, Warn and Ask each hand the text to it and build no box.
 */
#include "manager/ui/Prompter.h"

#include <QMessageBox>
#include <QPushButton>

namespace scr {
namespace {

// Shared by all prompts; null means real boxes are shown, and the code here never deletes what it
// points to.
TPromptScript* script = nullptr;

QString Caption() {
  return QStringLiteral("数据服务管理工具");
}

// The boxes name their buttons in the program's language.
void Show(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, Caption(), text, QMessageBox::Ok, parent);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  box.exec();
}

}  // namespace

void TPrompter::SetScript(TPromptScript* s) {
  script = s;
}

void TPrompter::Info(QWidget* parent, const QString& text) {
  if (script) return script->Message(text);
  Show(parent, QMessageBox::Information, text);
}

void TPrompter::Warn(QWidget* parent, const QString& text) {
  if (script) return script->Message(text);
  Show(parent, QMessageBox::Warning, text);
}

bool TPrompter::Ask(QWidget* parent, const QString& text, bool warning) {
  if (script) return script->Question(text);
  const auto yes = warning ? QMessageBox::Ok : QMessageBox::Yes;
  const auto no = warning ? QMessageBox::Cancel : QMessageBox::No;
  QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Question, Caption(), text, yes | no,
                  parent);
  box.button(yes)->setText(warning ? QStringLiteral("确定") : QStringLiteral("是"));
  box.button(no)->setText(warning ? QStringLiteral("取消") : QStringLiteral("否"));
  // A warning question defaults to Cancel, so pressing Enter declines it; a plain question
  // defaults to Yes.
  box.setDefaultButton(warning ? no : yes);
  return box.exec() == yes;
}

}  // namespace scr
