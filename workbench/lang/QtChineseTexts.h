#pragma once
// Qt's own texts (standard buttons 确定/取消/是/否, file dialogs, the context menus
// of edit boxes) in Simplified Chinese, from the translations the system's Qt ships
// (qtbase_zh_CN.qm). Buttons whose text a form names keep that text.
class QCoreApplication;

namespace scr {

// False when the system has no such translation; Qt's English texts stay then.
bool InstallQtChineseTexts(QCoreApplication& app);

}  // namespace scr
