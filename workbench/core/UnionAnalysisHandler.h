#pragma once
// The union analysis: one report run on several data services at once, each on a
// worker thread and a connection of its own (at most eight at a time), and the
// results added up by the report's key columns once every service has finished or
// been cancelled. The window's thread only starts runs and receives notices.
#include <QObject>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/ResultTable.h"
#include "workbench/core/ChartData.h"
#include "workbench/core/UnionServer.h"
#include "workbench/core/UnionServerRun.h"
#include "workbench/reports/ReportWorkbook.h"

namespace scr {

class TReportDefine;

class TUnionAnalysisHandler : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxParallel = 8;
  // The wait for a service's answer unless the caller bounds it otherwise.
  static constexpr int kDefaultTimeOut = 300000;

  explicit TUnionAnalysisHandler(QObject* parent = nullptr);
  ~TUnionAnalysisHandler() override;

  // The program's one handler, created on first use.
  static TUnionAnalysisHandler& Instance();

  void SetTimeOut(int ms) { timeOutMs_ = ms; }

  // Starts the report's SQL on every server given (the ticked ones, in list order).
  // The report must outlive the run; its chart settings and keysetfield are read
  // here, so later edits do not reach a run under way.
  void Start(const QString& caption, const std::string& sql, const TReportDefine& report,
             std::vector<TUnionServer> servers);
  // The last run again: same caption, SQL, report and servers, no conditions asked.
  void Rerun();
  // Servers not finished end as cancelled; the summary follows from the others.
  void Cancel();
  // Says DISCONNECT on every open connection of the last run and closes it.
  void CloseConnections();

  const QString& Caption() const { return caption_; }
  const TReportDefine* Report() const { return report_; }
  int ServerCount() const { return static_cast<int>(runs_.size()); }
  const TUnionServerRun& Server(int index) const { return *runs_.at(size_t(index)); }
  // A finished server's result, kept alive for a grid as long as it is shown.
  std::shared_ptr<const ResultTable> ResultOf(int index) const;
  // Time since the server's run was queued, frozen when it finished.
  std::chrono::milliseconds Elapsed(int index) const;
  // Why a finished result stays out of the summary, or "".
  QString SummaryNote(int index) const { return notes_.at(size_t(index)); }
  bool AllFinished() const;

  // Valid after SummaryReady: the summary (none when no server gave a result or a
  // key column is unknown), its chart and the problem shown instead.
  bool HasSummary() const { return summary_ != nullptr; }
  const ResultTable& Summary() const { return *summary_; }
  const std::shared_ptr<const ResultTable>& SummaryShared() const { return summary_; }
  const TChartData& SummaryChart() const { return summaryChart_; }
  const QString& SummaryProblem() const { return summaryProblem_; }

  // One sheet of the union's workbook: the summary's ("汇总数据"), then every
  // server's result in list order, each titled name + "-" + reportcaption with an
  // empty condition line; the source keeps the result alive while it is written.
  struct ExportSheet {
    TReportSheet sheet;
    std::shared_ptr<const TExportSource> source;
  };
  // picture draws a result's chart (数据+图表; called only for charts that were
  // drawn); without it the sheets have no pictures (纯数据).
  using PictureFn = std::function<std::string(int index, const TChartData& chart)>;
  static constexpr int kSummaryIndex = -1;
  std::vector<ExportSheet> ExportSheets(const std::string& printedAt,
                                        const PictureFn& picture = nullptr) const;

 signals:
  // A server's run started or finished; index in the list of the run.
  void ServerChanged(int index);
  // The summary of the current run is built (after every server finished).
  void SummaryReady();

 private:
  struct Merged;
  void Finished(int generation, int index);
  void BuildSummary();
  void TakeSummary(int generation, std::shared_ptr<Merged> merged);

  QThreadPool pool_;
  int timeOutMs_ = kDefaultTimeOut;
  int generation_ = 0;
  QString caption_;
  std::string sql_;
  const TReportDefine* report_ = nullptr;
  std::vector<TUnionServer> servers_;
  TUnionServerRun::ChartRule chartRule_;
  std::string keySetField_;
  std::vector<std::shared_ptr<TUnionServerRun>> runs_;
  std::vector<std::chrono::steady_clock::time_point> started_;
  std::vector<std::optional<std::chrono::steady_clock::time_point>> ended_;
  std::vector<QString> notes_;
  bool summaryStarted_ = false;
  std::shared_ptr<const ResultTable> summary_;
  TChartData summaryChart_;
  QString summaryProblem_;
};

}  // namespace scr
