#pragma once
// The data explorer behind a drill-down: the relations of the report drilled into
// (their values taken from the row), a page per opened relation, and the linked
// reports run through the report runner on the drilled window's connection, off
// the window's thread. Opening a relation whose page is open only shows that page.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "workbench/reports/ReportRelation.h"
#include "workbench/ui/FrmDataExplorer.h"

class QWidget;
class TDesktopFace;

namespace scr {

class TReportDefine;
class TReportFramework;
class TReportQuery;

class TDataExplorerHandler : public QObject {
  Q_OBJECT

 public:
  using QueryFactory = std::function<std::shared_ptr<TReportQuery>()>;

  TDataExplorerHandler(TReportFramework& runner, TDesktopFace& face, QWidget* window);
  ~TDataExplorerHandler() override;

  // Builds the explorer anew with the report's relations and shows it (modally
  // unless modal is false). makeQuery gives a new query object on the drilled
  // window's connection: one for the runner, one per page.
  void ShowRelations(std::shared_ptr<TReportDefine> report, std::vector<TReportRelation> relations,
                     QueryFactory makeQuery, bool modal = true);
  // Shows the relation's page, running its linked report when it has none.
  void OpenRelation(int relation);
  // Drops the running linked report's request.
  void Cancel();

  TFrmDataExplorer* Form() const { return form_; }

 signals:
  // A linked report's run has ended, with a page or with a message.
  void RunEnded(int relation);

 private:
  void ShowLinkedResult(const QString& sql, std::shared_ptr<TReportDefine> linked, int relation,
                        const QString& caption);
  void Ended(int relation);

  TReportFramework& runner_;
  TDesktopFace& face_;
  QWidget* window_;
  QPointer<TFrmDataExplorer> form_;
  std::shared_ptr<TReportDefine> report_;
  std::vector<TReportRelation> relations_;
  QueryFactory makeQuery_;
  std::shared_ptr<TReportQuery> runnerQuery_;
  std::shared_ptr<TReportQuery> pageQuery_;
  std::set<int> running_;  // relations whose linked report is on its way
};

}  // namespace scr
