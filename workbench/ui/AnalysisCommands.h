#pragma once
// The main window's analysis commands: 数据+图表 of the active query window and the
// drill-down from a report result into the data explorer (a double-click on the
// grid).
#include <QObject>
#include <memory>

#include "workbench/core/ExecuteFace.h"

class TFrmStudioMain;
class TQueryWindow;

namespace scr {

class TDataExplorerHandler;
class TReportMenus;
class TWorkbookExport;

class TAnalysisCommands : public QObject {
  Q_OBJECT

 public:
  using Face = std::shared_ptr<TExecuteFace>;

  TAnalysisCommands(TFrmStudioMain& window, TReportMenus& menus);
  ~TAnalysisCommands() override;

  // 数据+图表: the rows of the active window's grid in its order, every column, and
  // the picture of its chart when one is drawn, laid out after the window's report.
  void ExportDataAndChart();
  // The report's relations filled from the grid's row and the explorer opened
  // (modally unless modal is false); nothing unless the grid shows the result of a
  // report run that has linkfield and linkreportid.
  void DrillDown(const Face& face, int gridRow, bool modal = true);

  TDataExplorerHandler& Explorer();
  TWorkbookExport& Workbook() { return *workbook_; }

 private:
  void Watch(TQueryWindow* window);

  TFrmStudioMain& window_;
  TReportMenus& menus_;
  std::unique_ptr<TWorkbookExport> workbook_;
  TDataExplorerHandler* explorer_ = nullptr;
};

}  // namespace scr
