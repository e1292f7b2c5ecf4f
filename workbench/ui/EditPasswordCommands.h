#pragma once
// The two commands around the report edit password: the check at the entry to the
// report designer and the change from the 工具 menu.
class QWidget;
class TDesktopFace;

namespace scr {

class TReportPassword;

// True when the person confirmed the password dialog with the stored password.
// A cancel shows nothing; a wrong password says so.
bool CheckEditPassword(const TReportPassword& password, TDesktopFace& face,
                       QWidget* parent = nullptr);
// Shows the change dialog and writes the new password once its checks pass.
bool SetEditPassword(const TReportPassword& password, TDesktopFace& face,
                     QWidget* parent = nullptr);

}  // namespace scr
