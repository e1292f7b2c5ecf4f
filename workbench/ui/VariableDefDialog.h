#pragma once
// The dialog 变量定义列表: the user-defined variables in an editable grid (the
// list, then ten empty rows), saved after every edited cell, and an empty page of
// system variables. It translates itself each time it is shown.
#include <QDialog>

class QTableWidget;
class QTreeWidget;
class TDesktopFace;

namespace scr {

class TLanguage;
class TVariableDefHandler;

class TVariableDefDialog : public QDialog {
  Q_OBJECT

 public:
  TVariableDefDialog(TVariableDefHandler& handler, TDesktopFace& face, TLanguage& language,
                     QWidget* parent = nullptr);

  // Fills the grid from the list and shows the dialog modally.
  static void ShowVariables(TVariableDefHandler& handler, TDesktopFace& face, TLanguage& language,
                            QWidget* parent);

  QTableWidget* Grid() const { return grid_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Fill();
  void GridToVariables();

  TVariableDefHandler& handler_;
  TDesktopFace& face_;
  TLanguage& language_;
  QTableWidget* grid_;
  QTreeWidget* systemList_;
};

}  // namespace scr
