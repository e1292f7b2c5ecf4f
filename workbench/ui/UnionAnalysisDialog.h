#pragma once
// TUnionAnalysisDialog, "企业数据统一分析": one panel per ticked server showing its
// run as it goes and then its result and chart, the summary added up by the
// report's key columns, and the commands 重新执行, 表格, 图表, 显示设置, 导出数据
// and 取消. The runs belong to TUnionAnalysisHandler; the window only shows them.
#include <QDialog>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <memory>
#include <vector>

#include "workbench/core/ChartMarks.h"
#include "workbench/core/UnionServer.h"
#include "workbench/core/WorkbookExport.h"

class QMenu;
class QVBoxLayout;
class TDesktopFace;

namespace scr {

class TGridMenu;
class TReportDefine;
class TUnionAnalysisHandler;
class TUnionResultPanel;

class TUnionAnalysisDialog : public QDialog {
  Q_OBJECT

 public:
  TUnionAnalysisDialog(TUnionAnalysisHandler& handler, TDesktopFace& face,
                       QWidget* parent = nullptr);
  ~TUnionAnalysisDialog() override;

  // A new window for the run, shown modally; a window of an earlier run is closed.
  static void RunUnion(QWidget* parent, TDesktopFace& face, const QString& caption,
                       const std::string& sql, std::shared_ptr<TReportDefine> report,
                       std::vector<TUnionServer> servers);

  // Starts the run and fills the window (one panel per server, in list order).
  void Start(const QString& caption, const std::string& sql, std::shared_ptr<TReportDefine> report,
             std::vector<TUnionServer> servers);
  void Rerun();                         // 重新执行
  void ShowCharts(bool charts);         // 表格 / 图表
  void SetMarkStyle(TMarkStyle style);  // 显示设置
  void Export(bool withCharts);         // 导出数据 ▸ 纯数据 / 数据+图表
  void CancelRun();                     // 取消

  TUnionResultPanel* SummaryPanel() const { return summaryPanel_; }
  const std::vector<TUnionResultPanel*>& ServerPanels() const { return panels_; }
  TWorkbookExport& Workbook() { return workbook_; }
  TGridMenu* GridMenu() const { return gridMenu_; }

  QToolBar* tbMain;
  QAction *btnRerun, *btnGrid, *btnChart, *btnStyle, *btnExport, *btnCancel;
  QAction *n_exportData, *n_exportChart;
  QMenu *pmStyle, *pmExport;
  QTabWidget* PageMain;
  QWidget *tabSummary, *tabServers;
  QLabel* summaryProblem;
  QLabel* statusLine;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;

 private:
  void BuildPanels();
  void ServerChanged(int index);
  void SummaryReady();
  void Tick();
  QString RunningText(int index) const;

  TUnionAnalysisHandler& handler_;
  TDesktopFace& face_;
  std::shared_ptr<TReportDefine> report_;  // the handler reads it during the run
  TWorkbookExport workbook_;
  TGridMenu* gridMenu_;
  QVBoxLayout* serverLayout_;
  TUnionResultPanel* summaryPanel_ = nullptr;
  std::vector<TUnionResultPanel*> panels_;
  TMarkStyle style_ = TMarkStyle::Percent;
  QTimer clock_;
};

}  // namespace scr
