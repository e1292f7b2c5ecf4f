/*
 * Runs one report's SQL on a list of servers in a thread pool, one TUnionServerRun each, and
 * merges the finished results into a summary. Each worker posts ServerChanged when it starts and
 * Finished when it ends, both queued to the handler's thread. Finished stamps the end time and,
 * once every run is finished, BuildSummary merges on the pool and posts TakeSummary back. Each
 * Start bumps a generation counter, and each notice carrying an older generation is dropped.
 * ExportSheets turns the summary and each Done result into workbook sheets.
 */
#include "workbench/core/UnionAnalysisHandler.h"

#include "common/StringUtil.h"
#include "workbench/reports/ReportDefine.h"
#include "workbench/reports/SummaryMerge.h"
#include "workbench/reports/TableExportSource.h"

namespace scr {

namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Carries the worker-built summary, chart, key problem and per-server notes back to the handler's
// thread in one shared object.
struct TUnionAnalysisHandler::Merged {
  std::shared_ptr<const ResultTable> table;
  TChartData chart;
  QString problem;
  std::vector<QString> notes;
};

TUnionAnalysisHandler::TUnionAnalysisHandler(QObject* parent) : QObject(parent) {
  pool_.setMaxThreadCount(kMaxParallel);
}

// Cancelling first ends waiting runs and wakes blocked sockets, so waitForDone is not held up by
// servers that are still answering.
TUnionAnalysisHandler::~TUnionAnalysisHandler() {
  Cancel();
  CloseConnections();
  pool_.waitForDone();
}

TUnionAnalysisHandler& TUnionAnalysisHandler::Instance() {
  static TUnionAnalysisHandler handler;
  return handler;
}

void TUnionAnalysisHandler::Start(const QString& caption, const std::string& sql,
                                  const TReportDefine& report, std::vector<TUnionServer> servers) {
  // The previous runs are cancelled and their connections closed before the generation is bumped;
  // their late notices then fail the generation check.
  Cancel();
  CloseConnections();
  const int generation = ++generation_;
  caption_ = caption;
  sql_ = sql;
  report_ = &report;
  servers_ = std::move(servers);
  chartRule_ = {report.charttype, report.displegend, report.ChartXField(), report.ChartYField()};
  keySetField_ = report.keysetfield;
  runs_.clear();
  // Every start time is the moment of queueing, so with nine servers the ninth's Elapsed includes
  // its wait for one of the eight pool threads.
  started_.assign(servers_.size(), std::chrono::steady_clock::now());
  ended_.assign(servers_.size(), std::nullopt);
  notes_.assign(servers_.size(), QString());
  summaryStarted_ = false;
  summary_.reset();
  summaryChart_ = TChartData();
  summaryProblem_.clear();

  for (size_t i = 0; i < servers_.size(); ++i)
    runs_.push_back(std::make_shared<TUnionServerRun>(servers_[i], timeOutMs_));
  for (size_t i = 0; i < runs_.size(); ++i) {
    const int index = static_cast<int>(i);
    // The task holds its own run pointer and copies of the SQL and chart rule, so a later Start
    // replacing the members does not change what it runs.
    pool_.start([this, run = runs_[i], sql = sql_, chart = chartRule_, generation, index] {
      QMetaObject::invokeMethod(
          this,
          [this, generation, index] {
            // The generation is compared on the handler's thread, where generation_ is changed.
            if (generation == generation_) emit ServerChanged(index);
          },
          Qt::QueuedConnection);
      run->Run(sql, chart);
      QMetaObject::invokeMethod(
          this, [this, generation, index] { Finished(generation, index); }, Qt::QueuedConnection);
    });
  }
  // With no servers no Finished ever arrives, so the summary is built at once and ends without a
  // table.
  if (runs_.empty()) BuildSummary();
}

void TUnionAnalysisHandler::Rerun() {
  // servers_ is copied into Start's by-value parameter before Start overwrites it.
  if (report_ != nullptr) Start(caption_, sql_, *report_, servers_);
}

void TUnionAnalysisHandler::Cancel() {
  for (size_t i = 0; i < runs_.size(); ++i) {
    if (runs_[i]->IsFinished()) continue;
    runs_[i]->Cancel();
    // A run cancelled before it started has no worker to report it.
    if (runs_[i]->IsFinished()) Finished(generation_, static_cast<int>(i));
  }
}

void TUnionAnalysisHandler::CloseConnections() {
  for (const auto& run : runs_) {
    // Only Done runs keep their connection open, since Finish closes it for the other states; the
    // DISCONNECT exchange runs on the pool.
    if (run->CurrentState() != TUnionServerRun::State::Done) continue;
    pool_.start([run] { run->Disconnect(); });
  }
}

std::chrono::milliseconds TUnionAnalysisHandler::Elapsed(int index) const {
  // A run not yet finished measures up to now; at() throws for an index outside the list.
  const auto end = ended_.at(size_t(index)).value_or(std::chrono::steady_clock::now());
  return std::chrono::duration_cast<std::chrono::milliseconds>(end - started_[size_t(index)]);
}

std::shared_ptr<const ResultTable> TUnionAnalysisHandler::ResultOf(int index) const {
  const auto& run = runs_.at(size_t(index));
  if (run->CurrentState() != TUnionServerRun::State::Done) return nullptr;
  // Shares ownership with the run, so the table stays valid while held even after a new Start
  // clears runs_.
  return std::shared_ptr<const ResultTable>(run, &run->Result());
}

bool TUnionAnalysisHandler::AllFinished() const {
  for (const auto& run : runs_)
    if (!run->IsFinished()) return false;
  return true;
}

void TUnionAnalysisHandler::Finished(int generation, int index) {
  if (generation != generation_) return;
  auto& ended = ended_.at(size_t(index));
  // The first end time is kept: a run cancelled before starting is finished here by Cancel and
  // again by its worker's notice.
  if (!ended) ended = std::chrono::steady_clock::now();
  emit ServerChanged(index);
  if (AllFinished()) BuildSummary();
}

void TUnionAnalysisHandler::BuildSummary() {
  // Guards against building twice, since duplicate Finished notices can find all runs finished
  // more than once.
  if (summaryStarted_) return;
  summaryStarted_ = true;
  // The merge and the chart run off the window's thread, in list order.
  pool_.start(
      [this, runs = runs_, keys = keySetField_, chart = chartRule_, generation = generation_] {
        auto merged = std::make_shared<Merged>();
        merged->notes.resize(runs.size());
        TSummaryMerge merge(keys);
        for (size_t i = 0; i < runs.size(); ++i) {
          if (runs[i]->CurrentState() != TUnionServerRun::State::Done) continue;
          const ResultTable& result = runs[i]->Result();
          // A result without columns is skipped without a note; a failed merge with a key problem
          // abandons the whole summary, any other failure only notes that server.
          if (result.ColumnCount() == 0 || merge.Merge(result)) continue;
          if (!merge.KeyProblem().empty()) {
            merged->problem = FromUtf8(merge.KeyProblem());
            break;
          }
          merged->notes[i] = QString::fromUtf8("列结构与汇总数据不同，未计入汇总");
        }
        if (merged->problem.isEmpty() && merge.HasSummary()) {
          merged->table = std::make_shared<const ResultTable>(merge.Table());
          merged->chart = PrepareChartData(chart.chartType, chart.legend, chart.xField,
                                           chart.yField, *merged->table);
        }
        QMetaObject::invokeMethod(
            this, [this, generation, merged] { TakeSummary(generation, merged); },
            Qt::QueuedConnection);
      });
}

void TUnionAnalysisHandler::TakeSummary(int generation, std::shared_ptr<Merged> merged) {
  // A summary from an earlier run arrives after a new Start and is discarded.
  if (generation != generation_) return;
  summary_ = std::move(merged->table);
  summaryChart_ = std::move(merged->chart);
  summaryProblem_ = merged->problem;
  notes_ = std::move(merged->notes);
  emit SummaryReady();
}

}  // namespace scr

namespace scr {

std::vector<TUnionAnalysisHandler::ExportSheet> TUnionAnalysisHandler::ExportSheets(
    const std::string& printedAt, const PictureFn& picture) const {
  std::vector<ExportSheet> sheets;
  // Before any Start there is no report, and the titles end with an empty caption.
  const std::string caption = report_ ? report_->reportcaption : std::string();
  auto add = [&](const std::string& name, std::shared_ptr<const ResultTable> table,
                 const TChartData& chart, int index) {
    auto source =
        std::make_shared<TTableExportSource>(std::move(table), std::vector<TExportColumn>{});
    // The picture hook is called only when given and when the chart was drawn; otherwise the sheet
    // has no picture.
    std::string png = picture && chart.drawn ? picture(index, chart) : std::string();
    sheets.push_back(
        {{name, name + "-" + caption, printedAt, "", source.get(), std::move(png)}, source});
  };
  // The summary sheet comes first and passes kSummaryIndex to the picture hook.
  if (summary_) add("汇总数据", summary_, summaryChart_, kSummaryIndex);
  for (size_t i = 0; i < runs_.size(); ++i) {
    const auto& run = runs_[i];
    if (run->CurrentState() != TUnionServerRun::State::Done) continue;
    add(run->Server().name, ResultOf(static_cast<int>(i)), run->Chart(), static_cast<int>(i));
  }
  return sheets;
}

}  // namespace scr
