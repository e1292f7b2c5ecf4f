/*
 * Runs the listener on its own thread. Each pass binds the plain and TLS ports, reports the first
 * binding result to WaitListening, then waits briefly for one client. Accepted applies the
 * per-address limit, evicts a silent connection at the connection limit, grows the worker pool
 * when every slot is busy, and hands the socket to the connection token. An eventfd written by
 * Terminate interrupts a pass that waits in AcceptOne, so the loop sees the flag early.
 */
#include "service/MainService.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <exception>

#include "common/Log.h"
#include "common/StringUtil.h"
#include "serverconf/BroadMessage.h"
#include "serverconf/BroadMessageHandler.h"
#include "service/ClientService.h"

namespace scr {
namespace {

// The pass waits this long for a connection: the accept poll and the pause of a pass.
constexpr int kAcceptWaitMs = 150;
// A refused client's socket is closed only after this pause on the listener thread.
constexpr int kRefuseDelayMs = 50;
// How long a new client waits for the place of an evicted connection.
constexpr int kEvictWaitMs = 2000;

// Only text that parses to exactly 0 turns a port off; any other text, unparsable included, goes
// on to BindAddresses.
bool PortTurnedOff(const std::string& port) {
  const auto number = ParseInt32(Trim(port));
  return number && *number == 0;
}

}  // namespace

TMainService::TMainService(std::string serverIp, std::string port, TConnectionToken& token,
                           DispatcherFactory dispatcherFactory, TBroadMessageHandler& handler)
    : serverIp_(std::move(serverIp)),
      port_(std::move(port)),
      token_(token),
      dispatcherFactory_(std::move(dispatcherFactory)),
      handler_(handler),
      wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TMainService::~TMainService() {
  Terminate();
  if (thread_.joinable()) thread_.join();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void TMainService::AddWorkers(int idleSeconds, int timeout) {
  std::lock_guard lock(workersMutex_);
  idleSeconds_ = idleSeconds;
  timeout_ = timeout;
  // Slots are added only while fewer than maxLinks_ connections are busy. A step numbers its ten
  // slots after the current pool size, so a pool of 10 gains slots 11 to 20.
  if (token_.BusyCount() < maxLinks_) {
    for (int i = 0; i < kWorkersPerStep; ++i) {
      int number = token_.PoolSize() + 1;
      auto slot = std::make_unique<TConnectionResource>(number);
      // Each slot's status message is registered under its number text, the same text the
      // dispatcher receives as slotText.
      slot->statusMessage = std::make_shared<TBroadMessage>(std::to_string(number));
      handler_.RegisterMessage(std::to_string(number), slot->statusMessage);
      TConnectionResource& added = token_.AddSlot(std::move(slot));
      DispatcherContext context;
      context.slotText = std::to_string(number);
      context.mainMessage = handler_.FindMessage(TBroadMessageHandler::kMainAlias);
      context.statementTimeout = timeout;
      context.metrics = metrics_;
      auto worker = std::make_unique<TClientService>(
          added, token_, dispatcherFactory_(context), context.mainMessage,
          int64_t(idleSeconds) * 1000, int64_t(firstPackageSeconds_) * 1000, metrics_);
      TClientService& started = *worker;
      {
        std::lock_guard slotLock(token_.Lock());
        added.worker = std::move(worker);
      }
      started.Start();
    }
  }
  // Guarded by workersMutex_, so the real-time starter runs at most once, on the first AddWorkers
  // call.
  if (!realtimeStarted_) {
    realtimeStarted_ = true;
    if (realtimeStarter_) realtimeStarter_();
  }
}

void TMainService::SetTls(std::string port, std::shared_ptr<const TlsContext> context) {
  tlsPort_ = std::move(port);
  tlsContext_ = std::move(context);
}

void TMainService::Resume() {
  if (thread_.joinable() || terminated_) return;
  thread_ = std::thread([this] { Execute(); });
}

void TMainService::Terminate() {
  terminated_ = true;
  uint64_t one = 1;
  // The eventfd write ends an AcceptOne wait early. The notify under stateMutex_ releases a
  // WaitListening caller.
  if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof(one));
  std::lock_guard lock(stateMutex_);
  stateChanged_.notify_all();
}

bool TMainService::WaitListening(int timeoutMs, std::string& error) {
  std::unique_lock lock(stateMutex_);
  stateChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [this] { return firstPassDone_ || terminated_; });
  // A timeout, or termination before the first pass finished, reports that the listener did not
  // start.
  if (!firstPassDone_) {
    error = "the listener did not start";
    return false;
  }
  if (listening_ == 0) {
    error = bindError_.empty() ? "no address to listen on" : bindError_;
    return false;
  }
  return true;
}

void TMainService::Execute() {
  WriteLog("传输服务已经启动.");
  while (!terminated_) {
    try {
      Pass();
    } catch (...) {
      // A pass never ends the listener.
    }
  }
  // Listening sockets are closed only after the loop has ended, on the listener thread itself.
  demon_.CloseAll();
}

void TMainService::Pass() {
  try {
    const std::vector<std::string> addresses = info_.ListenAddresses();
    // Called on every pass. The TLS port always uses the local addresses, never bindAddresses_.
    if (!PortTurnedOff(port_))
      demon_.BindAddresses(bindAddresses_.empty() ? addresses : bindAddresses_, port_);
    if (tlsContext_ && !PortTurnedOff(tlsPort_))
      demon_.BindAddresses(addresses, tlsPort_, tlsContext_);
  } catch (const std::exception& e) {
    WriteLog(std::string("启动传输服务出现错误:") + e.what());
  }
  // Read here without stateMutex_, which is sound because only this thread writes firstPassDone_.
  if (!firstPassDone_) {
    std::lock_guard lock(stateMutex_);
    firstPassDone_ = true;
    listening_ = demon_.ListeningCount();
    bindError_ = demon_.LastBindError();
    stateChanged_.notify_all();
  }
  TcpSocket client = demon_.AcceptOne(kAcceptWaitMs, wakeFd_);
  if (client.IsOpen()) Accepted(std::move(client));
}

void TMainService::Accepted(TcpSocket client) {
  if (metrics_) metrics_->ConnectionAccepted();
  const int perAddress = maxLinksPerAddress_;
  // With a limit of 2 and two connections already counted for the peer, a third is closed at once
  // and never reaches a slot.
  if (perAddress > 0) {
    const std::string peer = client.PeerAddress();
    if (token_.CountFrom(peer) >= perAddress) {
      if (metrics_) metrics_->ConnectionRefused(TServiceMetrics::Refusal::kAddressLimit);
      client.Close();
      WriteLog("客户端地址 " + peer + " 的连接数已达上限:" + std::to_string(perAddress));
      return;
    }
  }
  int busy = token_.BusyCount();
  // At the limit, MakeRoom may evict one connection and wait up to kEvictWaitMs, during which no
  // further client is accepted.
  if (busy >= maxLinks_) busy = MakeRoom(busy);
  if (busy < maxLinks_) {
    // All slots are busy, so the pool grows before the socket is assigned. The idle and timeout
    // values are copied under workersMutex_ and the lock is released first, because AddWorkers
    // takes the same non-recursive mutex.
    if (busy == token_.PoolSize()) {
      int idle, timeout;
      {
        std::lock_guard lock(workersMutex_);
        idle = idleSeconds_;
        timeout = timeout_;
      }
      AddWorkers(idle, timeout);
    }
    try {
      token_.AssignSocket(std::make_unique<TcpSocket>(std::move(client)));
    } catch (...) {
    }
    return;
  }
  if (metrics_) metrics_->ConnectionRefused(TServiceMetrics::Refusal::kServiceLimit);
  // This pause and the two log lines happen only when even eviction freed no slot.
  std::this_thread::sleep_for(std::chrono::milliseconds(kRefuseDelayMs));
  client.Close();
  WriteLog("系统当前连接数:" + std::to_string(busy));
  WriteLog("达到最大连接数!");
}

int TMainService::MakeRoom(int busy) {
  const std::string evicted = token_.EvictLongestSilent();
  // With nothing to evict, busy is returned unchanged and Accepted refuses the client.
  if (evicted.empty()) return busy;
  if (metrics_) metrics_->ConnectionEvicted();
  WriteLog("系统当前连接数:" + std::to_string(busy) + ", 断开未发来请求的连接 " + evicted);
  // The fresh busy count is returned whether or not the wait succeeded, so Accepted decides again
  // on current numbers.
  token_.WaitBusyBelow(maxLinks_, kEvictWaitMs);
  return token_.BusyCount();
}

}  // namespace scr
