/*
 * Connects the bookmark handler's data to the main window. It builds the 书签 menu from the
 * handler's menu tree and runs the bookmark and group dialogs for adding, organising and deleting.
 * Whenever a handler call reports failure, it shows the handler's collected error messages.
 * AddBookmark and ManageBookmarks end with RebuildMenu. RebuildMenu first removes only the
 * top-level actions this object added earlier, kept as QPointers so already-destroyed ones are
 * skipped, then appends the current tree below the menu's own items.
 */
#include "workbench/ui/BookmarkActions.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>

#include "workbench/core/DesktopFace.h"
#include "workbench/ui/BookGroupDialog.h"
#include "workbench/ui/BookMarkDialog.h"
#include "workbench/ui/GroupTreeBox.h"

namespace scr {

TBookmarkActions::TBookmarkActions(TBookMarkHandler& handler, TDesktopFace& face, QWidget* window)
    : QObject(window), handler_(handler), face_(face), window_(window) {}

void TBookmarkActions::SetMenu(QMenu* menu) {
  menu_ = menu;
  RebuildMenu();
}

void TBookmarkActions::RebuildMenu() {
  for (const QPointer<QAction>& action : added_)
    if (action) {
      if (menu_) menu_->removeAction(action);
      // A group's submenu is deleted together with its action. deleteLater defers both deletions
      // to the event loop, so a rebuild started from a menu's own handler does not destroy objects
      // still in use.
      if (QMenu* sub = action->menu()) sub->deleteLater();
      action->deleteLater();
    }
  added_.clear();
  if (menu_) AddNodes(menu_, handler_.MenuTree(), true);
}

void TBookmarkActions::AddNodes(QMenu* menu, const std::vector<TBookTreeNode>& nodes, bool top) {
  for (const auto& node : nodes) {
    QAction* action = nullptr;
    if (node.group) {
      auto* sub = new QMenu(QString::fromStdString(node.group->name), menu);
      // Groups recurse into nested submenus built before being attached to the parent menu.
      AddNodes(sub, node.children, false);
      action = menu->addMenu(sub);
    } else {
      action = menu->addAction(QString::fromStdString(node.bookmark->name));
      const TBookMarkPtr bookmark = node.bookmark;
      connect(action, &QAction::triggered, this,
              [this, bookmark] { emit BookmarkChosen(bookmark); });
    }
    // Only top-level actions are tracked, because nested ones go away with the submenu that holds
    // them.
    if (top) added_.append(action);
  }
}

void TBookmarkActions::ReportErrors() {
  if (handler_.Errors().empty()) return;
  QStringList lines;
  // All of the handler's messages are shown together as one error box, one message per line.
  for (const auto& error : handler_.Errors()) lines << QString::fromStdString(error);
  face_.ShowMessage(lines.join('\n'), TMessageKind::Error);
}

void TBookmarkActions::BindDialog(TBookMarkDialog& dialog) {
  dialog.GroupBox()->Fill(handler_.GroupTree());
  // The dialog is the sender, so these connections end when the local dialog in AddBookmark or
  // ManageBookmarks is destroyed.
  connect(&dialog, &TBookMarkDialog::AddGroupClicked, this, [this, &dialog] { AddGroup(dialog); });
  connect(&dialog, &TBookMarkDialog::DeleteClicked, this,
          [this, &dialog] { DeleteBookmark(dialog); });
}

TBookMarkPtr TBookmarkActions::AddBookmark(const QString& scriptText) {
  const QString script = scriptText.trimmed();
  if (script.isEmpty()) {
    face_.ShowMessage("添加到书签之前，请先输入查询脚本!", TMessageKind::Warning);
    return nullptr;
  }
  TBookMarkDialog dialog(face_, window_);
  BindDialog(dialog);
  // One stamp gives both files the same base name, so stamp S yields S.script and S.rpt.
  const std::string stamp = handler_.NewFileStamp();
  dialog.scriptFile = stamp + ".script";
  dialog.settingsFile = stamp + ".rpt";
  if (dialog.exec() != QDialog::Accepted) return nullptr;

  auto bookmark = std::make_shared<TBookMark>();
  bookmark->name = dialog.NameBox()->text().toStdString();
  bookmark->scriptFile = dialog.scriptFile;
  bookmark->settingsFile = dialog.settingsFile;
  bookmark->groupId = dialog.GroupBox()->SelectedGroupId();
  bookmark->script = script.toStdString();
  // A failed add is reported through the handler's errors; the menu is still rebuilt from whatever
  // the handler now holds.
  if (!handler_.AddBookmark(bookmark)) ReportErrors();
  RebuildMenu();
  return bookmark;
}

void TBookmarkActions::ManageBookmarks() {
  TBookMarkDialog dialog(face_, window_);
  BindDialog(dialog);
  dialog.SetPickList(handler_.Bookmarks());
  dialog.exec();
  RebuildMenu();
}

void TBookmarkActions::AddGroup(TBookMarkDialog& bookmarkDialog) {
  TBookGroupDialog dialog(face_, &bookmarkDialog);
  dialog.GroupBox()->Fill(handler_.GroupTree());
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string parent = dialog.GroupBox()->SelectedGroupId();
  if (!handler_.AddGroup(
          {handler_.NewGroupId(), dialog.NameBox()->text().trimmed().toStdString(), parent}))
    ReportErrors();
  // Refilling replaces the bookmark dialog's tree, so its previous selection is captured first and
  // reselected by id afterwards.
  const std::string selected = bookmarkDialog.GroupBox()->SelectedGroupId();
  bookmarkDialog.GroupBox()->Fill(handler_.GroupTree());
  bookmarkDialog.GroupBox()->SelectGroup(selected);
}

void TBookmarkActions::DeleteBookmark(TBookMarkDialog& dialog) {
  const QString name = dialog.NameBox()->text();
  if (name.isEmpty()) return;
  if (!face_.Ask("是否真的删除该书签?", QString(), true)) return;
  // The picked bookmark is preferred and a lookup by name is the fallback. When neither finds one,
  // nothing is deleted, but the box is still cleared and the list refilled.
  TBookMarkPtr bookmark = dialog.PickedBookmark();
  if (!bookmark) bookmark = handler_.FindBookmark(name.toStdString());
  if (bookmark && !handler_.DeleteBookmark(bookmark)) ReportErrors();
  dialog.NameBox()->clear();
  dialog.SetPickList(handler_.Bookmarks());
}

bool TBookmarkActions::UpdateBookmark(const TBookMarkPtr& loaded, const QString& editorText) {
  if (!loaded) {
    face_.ShowMessage("书签信息为空，不能进行更新!", TMessageKind::Warning);
    return false;
  }
  // After the user confirms, the method returns true whether or not the handler's update
  // succeeded; a failure shows only through ReportErrors.
  if (!face_.Ask("更新将覆盖书签的脚本，确认更新脚本至书签?", QString(), true)) return false;
  if (!handler_.UpdateScript(loaded, editorText.toStdString())) ReportErrors();
  return true;
}

}  // namespace scr
