#pragma once
// The listener thread: binds the service port on every local IPv4 address, accepts
// clients and hands each to a free worker slot, growing the pool by ten workers
// whenever all are busy, up to the connection limit.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serverconf/BroadMessageHandler.h"
#include "service/ConnectionToken.h"
#include "service/DemonSocket.h"
#include "service/InfoFactory.h"
#include "service/RequestDispatcher.h"
#include "service/ServiceMetrics.h"

namespace scr {

class TMainService {
 public:
  static constexpr int kDefaultMaxLinks = 20;
  static constexpr int kWorkersPerStep = 10;
  static constexpr int kDefaultIdleSeconds = 120;

  // Created suspended: nothing listens before Resume.
  // Slot messages are registered with handler, which also holds the main message.
  TMainService(std::string serverIp, std::string port, TConnectionToken& token,
               DispatcherFactory dispatcherFactory,
               TBroadMessageHandler& handler = TBroadMessageHandler::Global());
  // Terminates the thread and waits for it.
  ~TMainService();
  TMainService(const TMainService&) = delete;
  TMainService& operator=(const TMainService&) = delete;

  void SetMaxLinks(int limit) { maxLinks_ = limit; }
  int MaxLinks() const { return maxLinks_; }
  // Connections one client address may hold at once; 0 sets no limit.
  void SetMaxLinksPerAddress(int limit) { maxLinksPerAddress_ = limit; }
  // Seconds a new connection has to deliver its first complete package; 0 sets no
  // limit. Applies to the workers that AddWorkers creates afterwards.
  void SetFirstPackageTimeout(int seconds) { firstPackageSeconds_ = seconds; }
  // Remembers the idle limit and statement time-out and, below the connection limit,
  // creates ten more worker slots. The first call also runs the real-time starter.
  void AddWorkers(int idleSeconds, int timeout);
  // Runs once, on the first AddWorkers call (the change-notification threads).
  void SetRealtimeStarter(std::function<void()> starter) { realtimeStarter_ = std::move(starter); }
  // Before the first AddWorkers: the counters of the listener and of every worker
  // (null: nothing is counted).
  void SetMetrics(TServiceMetrics* metrics) { metrics_ = metrics; }

  // Before Resume: the TLS port and its settings (none, or port "0": no TLS port),
  // and the addresses of the plain port in place of every local address. Port "0"
  // turns the plain port off.
  void SetTls(std::string port, std::shared_ptr<const TlsContext> context);
  void SetBindAddresses(std::vector<std::string> addresses) {
    bindAddresses_ = std::move(addresses);
  }

  void Resume();
  // Asks the thread to leave its loop; it ends within one pass.
  void Terminate();
  // Waits until the first pass has bound its addresses. True when at least one
  // address listens; otherwise error holds the reason.
  bool WaitListening(int timeoutMs, std::string& error);

  const std::string& ServerIP() const { return serverIp_; }
  const std::string& Port() const { return port_; }

 private:
  void Execute();
  void Pass();
  void Accepted(TcpSocket client);
  // At the connection limit: makes room by ending the connection that has waited
  // longest for its first package. The busy count afterwards.
  int MakeRoom(int busy);

  std::string serverIp_;
  std::string port_;
  std::string tlsPort_;
  std::shared_ptr<const TlsContext> tlsContext_;
  std::vector<std::string> bindAddresses_;
  TConnectionToken& token_;
  DispatcherFactory dispatcherFactory_;
  TBroadMessageHandler& handler_;
  std::function<void()> realtimeStarter_;
  TServiceMetrics* metrics_ = nullptr;

  std::atomic<int> maxLinks_{kDefaultMaxLinks};
  std::atomic<int> maxLinksPerAddress_{0};
  std::atomic<int> firstPackageSeconds_{0};
  std::mutex workersMutex_;
  int idleSeconds_ = kDefaultIdleSeconds;
  int timeout_ = 0;
  bool realtimeStarted_ = false;

  TDemonSocket demon_;
  TInfoFactory info_;
  std::atomic<bool> terminated_{false};
  int wakeFd_ = -1;
  std::thread thread_;

  std::mutex stateMutex_;
  std::condition_variable stateChanged_;
  bool firstPassDone_ = false;
  int listening_ = 0;
  std::string bindError_;
};

}  // namespace scr
