/*
 * Drives one server's exchange of a union analysis. Run moves the state from Waiting to Running
 * under the socket mutex and builds the bridge and query there, then connects, shakes hands, opens
 * an instance, runs the SQL and stores the result and chart. Finish writes the final state last.
 * Cancel sets a flag and either claims a waiting run or shuts the live socket down, and the mutex
 * keeps that shutdown apart from the worker's close.
 */
#include "workbench/core/UnionServerRun.h"

#include <sys/socket.h>

#include "common/StringUtil.h"
#include "platform/TlsContext.h"

namespace scr {

TUnionServerRun::TUnionServerRun(TUnionServer server, int handshakeTimeoutMs)
    : server_(std::move(server)), timeoutMs_(handshakeTimeoutMs) {}

TUnionServerRun::~TUnionServerRun() {
  CloseConnection();
}

bool TUnionServerRun::IsFinished() const {
  State state = state_.load();
  return state != State::Waiting && state != State::Running;
}

void TUnionServerRun::Run(const std::string& sql, const ChartRule& chart) {
  {
    std::lock_guard lock(socketMutex_);
    State waiting = State::Waiting;
    // If Cancel already moved Waiting to Cancelled, or set its flag, the run returns without
    // touching the state.
    if (Cancelled() || !state_.compare_exchange_strong(waiting, State::Running)) return;
    bridge_ = std::make_unique<TdbProxySvBridge>();
    bridge_->SetTimeOut(timeoutMs_);
    query_ = std::make_unique<TXmlQuery>(*bridge_);
  }
  std::string tlsError;
  std::shared_ptr<const TlsContext> tls = server_.tls.MakeContext(tlsError);
  if (!tlsError.empty()) return Finish(State::Failed, "连接服务器失败！");
  bridge_->SetTls(std::move(tls));
  const bool connected = bridge_->Connect(server_.host, server_.port);
  // A cancel that came while the socket was being opened found nothing to shut down.
  if (Cancelled()) return Finish(State::Cancelled);
  if (!connected && bridge_->Socket().LastError() == kSockTlsCertificate)
    return Finish(State::Failed, "服务器证书未通过验证！");
  if (!connected || !query_->ShakeHand()) return Finish(State::Failed, "连接服务器失败！");

  std::string list;
  query_->GetInstanceList(list);
  if (list.empty()) return Finish(State::Failed, "获取服务器实例列表失败！");

  std::string instance = Trim(server_.instance);
  // With no configured instance the first listed one is used, so a list "a, b" gives "a".
  if (instance.empty()) instance = Trim(Split(list, ",").front());
  if (!query_->OpenInstance(instance, server_.user, server_.password))
    return Finish(State::Failed, "打开实例失败！");

  if (query_->SelectPackage(sql) != 0)
    return Finish(State::Failed, "Execute command occur error!" + query_->Result().errorText);
  // The package set is moved out and then reset, so the query holds no second copy.
  result_ = std::move(query_->PackageSet());
  query_->PackageSet().Reset();
  chart_ = PrepareChartData(chart.chartType, chart.legend, chart.xField, chart.yField, result_);
  Finish(State::Done);
}

void TUnionServerRun::Finish(State state, std::string message) {
  // Whatever went wrong after a cancel is the cancel's doing.
  if (Cancelled() && state != State::Done) state = State::Cancelled;
  // A cancelled run keeps no message; Message returns the fixed cancel text instead.
  if (state != State::Cancelled) message_ = std::move(message);
  if (state != State::Done) CloseConnection();
  // The state is stored after the message and the close, so a thread seeing a finished state finds
  // both in place.
  state_ = state;
}

const std::string& TUnionServerRun::Message() const {
  static const std::string cancelled = "已取消";
  return state_.load() == State::Cancelled ? cancelled : message_;
}

void TUnionServerRun::Cancel() {
  cancelled_ = true;
  std::lock_guard lock(socketMutex_);
  // A run that has not started yet never will.
  State waiting = State::Waiting;
  // A claimed waiting run ends here; Run will see Cancelled and return at its compare.
  if (state_.compare_exchange_strong(waiting, State::Cancelled)) return;
  if (IsFinished() || !bridge_) return;
  // Wakes a poll of the worker on this socket; the worker closes it itself.
  if (bridge_->Socket().IsOpen()) ::shutdown(bridge_->Socket().Fd(), SHUT_RDWR);
}

void TUnionServerRun::Disconnect() {
  // DISCONNECT is sent only on a Done run's live connection; the close follows in every case.
  if (query_ && bridge_ && bridge_->IsConnected() && state_.load() == State::Done)
    query_->SendDisconnect();
  CloseConnection();
}

void TUnionServerRun::CloseConnection() {
  std::lock_guard lock(socketMutex_);
  if (bridge_) bridge_->Disconnect();
}

}  // namespace scr
