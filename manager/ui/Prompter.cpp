#include "manager/ui/Prompter.h"

#include <QMessageBox>

namespace scr {
namespace {

TPromptScript* script = nullptr;

QString Caption() {
  return QStringLiteral("数据服务管理工具");
}

}  // namespace

void TPrompter::SetScript(TPromptScript* s) {
  script = s;
}

void TPrompter::Info(QWidget* parent, const QString& text) {
  if (script) return script->Message(text);
  QMessageBox::information(parent, Caption(), text);
}

void TPrompter::Warn(QWidget* parent, const QString& text) {
  if (script) return script->Message(text);
  QMessageBox::warning(parent, Caption(), text);
}

bool TPrompter::Ask(QWidget* parent, const QString& text, bool warning) {
  if (script) return script->Question(text);
  if (warning) {
    QMessageBox box(QMessageBox::Warning, Caption(), text, QMessageBox::Ok | QMessageBox::Cancel,
                    parent);
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
  }
  return QMessageBox::question(parent, Caption(), text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

}  // namespace scr
