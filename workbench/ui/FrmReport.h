#pragma once
// The report list: the group tree on the left, the reports of the chosen group on
// the right (name, caption, remark) with a filter box. In selection mode it
// returns the chosen report and its tree lists the groups of rptcategorys.conf
// (a name listed there lists the reports of the group of that name); in management
// mode its toolbar and the tree's context menu hand the designer's commands to
// whoever listens, and the tree shows the group hierarchy.
#include <QDialog>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TDesktopFace;

namespace scr {

class TReportDefine;
class TReportDefineCollection;

class TfrmReport : public QDialog {
  Q_OBJECT
 public:
  enum class Mode { Selection, Management };

  TfrmReport(TReportDefineCollection& reports, Mode mode, TDesktopFace& face,
             QWidget* parent = nullptr);

  // Selection mode: the chosen report, nullptr when the window was closed without one.
  std::shared_ptr<TReportDefine> Chosen() const { return chosen_; }
  std::shared_ptr<TReportDefine> SelectedReport() const;
  // The chosen tree node's group; nothing for 全部 or no node.
  std::optional<std::string> SelectedGroup() const;
  bool AllNodeSelected() const;

  // Rebuilds the tree (keeping the chosen group when it still exists) and the list.
  void RefreshTree();
  // Lists the reports of the chosen node again.
  void RefreshList();
  // Chooses 全部 and lists every report.
  void ShowAll();
  void SelectReport(const TReportDefine* report);

  QTreeWidget* Tree() const { return tree_; }
  QTableWidget* List() const { return list_; }

 signals:
  void NewReport();
  void ChangeReport();
  void DeleteReport();
  void ImportReport();
  void ExportReport();
  void NewGroup();
  void ChangeGroup();
  void DeleteGroup();

 protected:
  // Selection mode: closing by the title bar with a report selected chooses it.
  void closeEvent(QCloseEvent* event) override;

 private:
  void BtnSelectClick();
  void UpdateCommands();
  void ShowTreeMenu(const QPoint& at);

  TReportDefineCollection& reports_;
  Mode mode_;
  TDesktopFace& face_;
  QTreeWidget* tree_;
  QTableWidget* list_;
  QLineEdit* edtFilter_;
  QPushButton* btnSelect_;
  QAction* actImport_ = nullptr;
  QAction* actExport_ = nullptr;
  std::vector<std::shared_ptr<TReportDefine>> shown_;
  std::shared_ptr<TReportDefine> chosen_;
};

}  // namespace scr
