#pragma once
// The group dialog 标签分组对话框: the new group's name and its parent group.
// 确定 with an empty name, or a name holding a double quote (it would break the
// group file), says so and keeps the dialog open.
#include <QDialog>

class QLineEdit;
class TDesktopFace;

namespace scr {

class TGroupTreeBox;

class TBookGroupDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TBookGroupDialog(TDesktopFace& face, QWidget* parent = nullptr);

  QLineEdit* NameBox() const { return name_; }
  TGroupTreeBox* GroupBox() const { return group_; }

  void accept() override;

 private:
  TDesktopFace& face_;
  QLineEdit* name_;
  TGroupTreeBox* group_;
};

}  // namespace scr
