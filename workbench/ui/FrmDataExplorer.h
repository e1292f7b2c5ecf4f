#pragma once
// TFrmDataExplorer, "企业数据关联浏览": the relations of the report drilled into on
// the right (group 关联报表分析), a closable page per opened relation in the centre,
// and a status bar with its fixed hint, the message pane and a cancel for the
// running request. The logic lives in TDataExplorerHandler.
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <memory>

#include "client/ResultTable.h"
#include "workbench/core/GridLook.h"

class TDesktopFace;
class TResultGrid;

namespace scr {

class TGridMenu;

class TFrmDataExplorer : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 824;
  static constexpr int kHeight = 554;

  TFrmDataExplorer(TDesktopFace& face, QWidget* parent);

  void AddRelationItem(const QString& note);
  // The page bound to the relation, or null.
  QWidget* PageOf(int relation) const;
  // A new page bound to the relation, made the active one.
  TResultGrid* AddPage(int relation, const QString& caption,
                       std::shared_ptr<const ResultTable> table, const TGridLook& look);
  void SetMessage(const QString& text);
  void SetRunning(bool running);

  QGroupBox* groupRelations;
  QListWidget* lstRelations;
  QTabWidget* PageMain;
  QLabel* statusHint;
  QLabel* messagePane;
  QPushButton* btnCancel;
  TGridMenu* gridMenu;

 signals:
  void RelationClicked(int relation);
  void Activated();
  void CancelRequested();

 protected:
  void changeEvent(QEvent* event) override;
};

}  // namespace scr
