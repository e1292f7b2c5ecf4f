#pragma once
// The bookmark dialog 书签对话框: the bookmark's name and group, a pick list of
// all bookmarks (the 选择 drop-down, also the dialog's context menu) that puts a
// name into the name box, and the buttons 添加分组 and 删除此书签(&R), whose work
// the caller does. 确定 with an empty name says so and keeps the dialog open.
#include <QDialog>
#include <vector>

#include "workbench/core/BookMarkHandler.h"

class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TDesktopFace;

namespace scr {

class TGroupTreeBox;

class TBookMarkDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TBookMarkDialog(TDesktopFace& face, QWidget* parent = nullptr);

  QLineEdit* NameBox() const { return name_; }
  TGroupTreeBox* GroupBox() const { return group_; }
  QPushButton* AddGroupButton() const { return addGroup_; }
  QPushButton* DeleteButton() const { return delete_; }
  QMenu* PickList() const { return pickList_; }

  // One entry per bookmark, in list order, captioned with its name.
  void SetPickList(const std::vector<TBookMarkPtr>& bookmarks);
  // The bookmark the name box names: the one picked from the list while its name
  // stays in the box, else nothing (the caller looks the name up).
  TBookMarkPtr PickedBookmark() const;

  // The file names a new bookmark gets (the dialog's hidden fields).
  std::string scriptFile;
  std::string settingsFile;

  void accept() override;

 signals:
  void AddGroupClicked();
  void DeleteClicked();

 private:
  TDesktopFace& face_;
  QLineEdit* name_;
  TGroupTreeBox* group_;
  QPushButton* addGroup_;
  QPushButton* delete_;
  QToolButton* select_;
  QMenu* pickList_;
  TBookMarkPtr picked_;
};

}  // namespace scr
