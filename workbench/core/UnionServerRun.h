#pragma once
// One data service's share of a union analysis: connects on a connection of its
// own, opens the service's default instance and fetches the report's result as a
// package. Run() works on a worker thread; Cancel() may come from any thread and
// wakes a run that waits on the service by shutting its socket down.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "client/DbProxySvBridge.h"
#include "client/ResultTable.h"
#include "client/XmlQuery.h"
#include "workbench/core/ChartData.h"
#include "workbench/core/UnionServer.h"

namespace scr {

class TUnionServerRun {
 public:
  enum class State { Waiting, Running, Done, Failed, Cancelled };

  // What a run draws from the report besides its SQL: the chart rule's settings.
  struct ChartRule {
    int chartType = 0;
    bool legend = false;
    std::string xField;
    std::string yField;
  };

  // handshakeTimeoutMs bounds every wait for the service's answer.
  TUnionServerRun(TUnionServer server, int handshakeTimeoutMs);
  ~TUnionServerRun();
  TUnionServerRun(const TUnionServerRun&) = delete;
  TUnionServerRun& operator=(const TUnionServerRun&) = delete;

  // Worker thread: the whole exchange; the state ends Done, Failed or Cancelled.
  void Run(const std::string& sql, const ChartRule& chart);
  // Any thread: a run not yet finished ends as Cancelled.
  void Cancel();
  // Worker thread, after the run: says DISCONNECT on an open connection and closes it.
  void Disconnect();

  const TUnionServer& Server() const { return server_; }
  State CurrentState() const { return state_.load(); }
  bool IsFinished() const;
  // Valid once the run finished (read after the finishing notice).
  // "已取消" once cancelled.
  const std::string& Message() const;
  const ResultTable& Result() const { return result_; }
  const TChartData& Chart() const { return chart_; }

 private:
  bool Cancelled() const { return cancelled_.load(); }
  void Finish(State state, std::string message = {});
  void CloseConnection();

  TUnionServer server_;
  int timeoutMs_;
  std::atomic<State> state_{State::Waiting};
  std::atomic<bool> cancelled_{false};
  std::mutex socketMutex_;  // Cancel's shutdown against the worker's close
  std::unique_ptr<TdbProxySvBridge> bridge_;
  std::unique_ptr<TXmlQuery> query_;
  std::string message_;
  ResultTable result_;
  TChartData chart_;
};

}  // namespace scr
