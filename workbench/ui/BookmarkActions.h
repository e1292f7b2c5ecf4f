#pragma once
// The main window's bookmark commands: 添加到书签, 组织书签, 更新脚本至书签 and the
// 书签 menu, which is rebuilt after every change (each build first removes the
// items of the one before). Choosing a menu item reports that very bookmark.
#include <QList>
#include <QObject>
#include <QPointer>

#include "workbench/core/BookMarkHandler.h"

class QAction;
class QMenu;
class QWidget;
class TDesktopFace;

namespace scr {

class TBookMarkDialog;

class TBookmarkActions : public QObject {
  Q_OBJECT

 public:
  TBookmarkActions(TBookMarkHandler& handler, TDesktopFace& face, QWidget* window);

  // The menu the bookmarks go into, below the items it already has.
  void SetMenu(QMenu* menu);
  void RebuildMenu();

  // The new bookmark, or nothing when the text is blank or the dialog cancelled.
  TBookMarkPtr AddBookmark(const QString& scriptText);
  void ManageBookmarks();
  // loaded: the bookmark the window loaded, if any. True when it was updated.
  bool UpdateBookmark(const TBookMarkPtr& loaded, const QString& editorText);

 signals:
  void BookmarkChosen(scr::TBookMarkPtr bookmark);

 private:
  void AddGroup(TBookMarkDialog& dialog);
  void DeleteBookmark(TBookMarkDialog& dialog);
  void BindDialog(TBookMarkDialog& dialog);
  void AddNodes(QMenu* menu, const std::vector<TBookTreeNode>& nodes, bool top);
  void ReportErrors();

  TBookMarkHandler& handler_;
  TDesktopFace& face_;
  QWidget* window_;
  QPointer<QMenu> menu_;
  QList<QPointer<QAction>> added_;
};

}  // namespace scr
