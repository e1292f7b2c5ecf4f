#pragma once
// The query windows' tools, for the main window to call from its menus: the
// bookmarks and their menu, the variable list, the exports and the field display
// settings. The main window owns one; each call is one command.
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "workbench/core/BookMarkHandler.h"
#include "workbench/core/DisplaySettingsHandler.h"
#include "workbench/core/ExportCommands.h"

class QMenu;
class QWidget;
class TDesktopFace;

namespace scr {

class TBookmarkActions;
class TFieldSetDialog;

class TStudioTools : public QObject {
  Q_OBJECT

 public:
  // Reads the bookmarks of the program's folders.
  TStudioTools(TDesktopFace& face, QWidget* window);
  ~TStudioTools() override;

  TBookMarkHandler& Bookmarks() { return *bookmarks_; }
  // 添加到书签, 组织书签, 更新脚本至书签 and the 书签 menu; BookmarkChosen
  // reports a menu item.
  TBookmarkActions& BookmarkActions() { return *bookmarkActions_; }
  // How a tab that loaded the bookmark writes its stored settings: into the
  // bookmark's settings file.
  std::function<bool(std::string* error)> BookmarkSettingsSaver(const TBookMarkPtr& bookmark);

  // 工具 > 变量定义
  void ShowVariables();

  // 纯数据 and 选择区域另存为: ask for the file, then export off the window's thread.
  void ExportAll(bool ready, const TExportCommands::SourceFn& allRows);
  void ExportSelection(bool ready, const TExportCommands::SourceFn& selection);

  // 表格属性..., 保存当前表格属性, 删除当前表格属性. columns: the result's columns.
  TApplyScope EditFieldSettings(TTabDisplaySettings& tab, bool hasResult,
                                const std::vector<std::string>& columns, const TShownGrid& grid);
  bool SaveFieldSettings(TTabDisplaySettings& tab, const std::vector<TShownColumn>& shown);
  bool DeleteFieldSettings(TTabDisplaySettings& tab);

 private:
  TDesktopFace& face_;
  QWidget* window_;
  std::unique_ptr<TBookMarkHandler> bookmarks_;
  TBookmarkActions* bookmarkActions_;
  TExportCommands exports_;
  TDisplaySettingsHandler displaySettings_;
  TFieldSetDialog* fieldSetDialog_ = nullptr;  // made on first use, kept for the next
};

}  // namespace scr
