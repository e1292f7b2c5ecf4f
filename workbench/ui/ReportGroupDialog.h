#pragma once
// 新增分组: the name of a report group and its parent group, chosen from a tree of
// all groups. Refuses an empty name and a parent that is the group itself or one
// of its descendants.
#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QTreeWidget;

namespace scr {

class TReportDefineCollection;

class TReportGroupDialog : public QDialog {
  Q_OBJECT
 public:
  TReportGroupDialog(const TReportDefineCollection& reports,
                     std::function<void(const QString&)> refuse, QWidget* parent = nullptr);

  // New group: the id box gets the id of a group made now, no parent is chosen.
  void PrepareNew();
  // A group's name, id and parent.
  void PrepareChange(const std::string& cateid, const std::string& name,
                     const std::string& parentid);
  std::string Name() const;
  std::string Id() const;
  // The chosen parent's cateid; nothing when no parent is chosen.
  std::optional<std::string> Parent() const;

 private:
  void BtnOkClick();

  const TReportDefineCollection& reports_;
  std::function<void(const QString&)> refuse_;
  QLineEdit* edtName_;
  QLineEdit* edtId_;
  QTreeWidget* parents_;
};

}  // namespace scr
