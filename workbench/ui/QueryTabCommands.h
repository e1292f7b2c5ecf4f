#pragma once
// The main window's commands that act on the active query tab through the
// workbench's tools: the bookmarks (添加到书签, 组织书签, the 书签 menu's items,
// 更新脚本至书签), 变量定义, the exports 纯数据 and 选择区域另存为, and the display
// settings of the grid (表格属性..., 保存当前表格属性, 删除当前表格属性). The window
// binds its menus and the grid's context menu to these slots.
#include <QObject>
#include <memory>
#include <vector>

#include "workbench/core/BookMarkHandler.h"
#include "workbench/core/DisplaySettingsHandler.h"

class QWidget;
class TDesktopFace;
class TQueryTabView;
class TQueryWindow;
struct TExecuteFace;

namespace scr {
class TExportSource;
class TStudioTools;
}  // namespace scr

class TQueryTabCommands : public QObject {
  Q_OBJECT

 public:
  // parent: the window that owns the commands and their dialogs.
  TQueryTabCommands(TQueryTabView& view, TDesktopFace& desktop, QWidget* parent);

  scr::TStudioTools& Tools() { return *tools_; }

  void AddBookmark();
  void ManageBookmarks();
  // The menu item's own bookmark into the active tab: its script, its settings
  // and its name as caption.
  void LoadBookmark(const scr::TBookMarkPtr& bookmark);
  void UpdateBookmark();
  void ExportAll();
  void ExportSelection();
  void EditFieldSettings();
  void SaveFieldSettings();
  void DeleteFieldSettings();

 private:
  // The active tab, when an instance is chosen; else null.
  TQueryWindow* ReadyWindow() const;
  std::shared_ptr<const scr::TExportSource> Source(bool selectedOnly) const;
  // The grid as it is shown now: every column and the grid's options.
  static scr::TShownGrid ShownGrid(const TQueryWindow& window);
  scr::TTabDisplaySettings TabSettings(TExecuteFace& face);

  TQueryTabView& view_;
  scr::TStudioTools* tools_;
};
