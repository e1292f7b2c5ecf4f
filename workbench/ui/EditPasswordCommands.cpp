/*
 * Two modal flows around TReportPassword. Each returns false on cancel or failure and reports
 * problems through the desktop face.
 */
#include "workbench/ui/EditPasswordCommands.h"

#include "workbench/core/DesktopFace.h"
#include "workbench/core/ReportPassword.h"
#include "workbench/ui/PwdDialog.h"
#include "workbench/ui/RpPassDialog.h"

namespace scr {

// A cancel returns false silently. A password that does not match shows a warning.
bool CheckEditPassword(const TReportPassword& password, TDesktopFace& face, QWidget* parent) {
  TPwdDialog dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  if (!password.Matches(dialog.Password())) {
    face.ShowMessage(QStringLiteral("您输入的密码不正确!"), TMessageKind::Warning);
    return false;
  }
  return true;
}

bool SetEditPassword(const TReportPassword& password, TDesktopFace& face, QWidget* parent) {
  // The dialog gets a checker that runs CheckChange on the old, new and repeated entries, and a
  // way to show its messages as warnings.
  TrpPassDialog dialog(
      [&password](const QString& original, const QString& fresh, const QString& repeat) {
        return password.CheckChange(original, fresh, repeat);
      },
      [&face](const QString& message) { face.ShowMessage(message, TMessageKind::Warning); },
      parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The new password is stored only after the dialog accepts, and a failed write shows an error.
  if (!password.Store(dialog.NewPassword())) {
    face.ShowMessage(QStringLiteral("保存配置文件失败!"), TMessageKind::Error);
    return false;
  }
  return true;
}

}  // namespace scr
