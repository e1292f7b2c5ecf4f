#pragma once
// The worker thread of one connection slot. It waits (suspended) until the registry
// gives its slot a client, serves that client one package at a time until the client
// disconnects, the network fails or the client stays idle too long, releases the slot
// and waits again. A new client must deliver its first complete package within the
// first-package limit; the listener may end such a client early to make room.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "service/RequestDispatcher.h"

namespace scr {

class PackageChannel;
class TBroadMessage;
class TConnectionResource;
class TConnectionToken;
class TcpSocket;
class TServiceMetrics;

class TClientService {
 public:
  // The counted wait for input of one step, and what a readable socket that yields
  // no package adds to the idle counter (the receive silence limit).
  static constexpr int kPollMs = 30;
  static constexpr int64_t kSilenceLimit = 500000;
  // A TLS client has this long for its handshake, waited in steps so a stop is seen;
  // the first-package limit may end it sooner.
  static constexpr int kTlsHandshakeMs = 10000;
  static constexpr int kTlsStepMs = 100;

  TClientService(TConnectionResource& slot, TConnectionToken& token,
                 std::unique_ptr<RequestDispatcher> dispatcher,
                 std::shared_ptr<TBroadMessage> mainMessage, int64_t idleLimitMs,
                 int64_t firstPackageMs = 0, TServiceMetrics* metrics = nullptr);
  // Terminates the thread and waits for it.
  ~TClientService();
  TClientService(const TClientService&) = delete;
  TClientService& operator=(const TClientService&) = delete;

  // Starts the thread; it waits for a client.
  void Start();
  // Wakes the thread after its slot got a client. Call under the registry lock.
  void Resume();
  // Tells the thread to end. Call under the registry lock.
  void Terminate();

  int64_t IdleLimit() const { return idleLimitMs_; }

 private:
  void Execute();
  bool WaitForClient();
  void BeginConnection();
  // Runs the handshake of a connection to the TLS port; true for a plain connection.
  bool StartTls();
  bool TlsHelloInTheClear();
  // One step of serving the current client; false once the connection has ended.
  bool ServeOnce();
  void StartStatus();
  bool ReceiveAndAnswer();
  // Runs one package. The client's socket is watched for the whole connection: a
  // client that goes away while a package runs cancels its running statement.
  void Answer(const std::string& text);
  // On the watch thread, when the client has gone (and again at intervals).
  void ClientLeft();
  // The connection is ended from here: evicted, or its first package is overdue.
  bool CutOff() const;
  bool FirstPackageOverdue() const;
  enum class EndReason { kNetwork, kDisconnect, kIdle, kFirstPackage, kEvicted };
  void EndConnection(EndReason reason);
  void LeaveWhileHolding();
  // Lets go of what the client left unfinished.
  void EndClient();
  bool Stopping() const;

  TConnectionResource& slot_;
  TConnectionToken& token_;
  std::unique_ptr<RequestDispatcher> dispatcher_;
  std::shared_ptr<TBroadMessage> slotMessage_;
  std::shared_ptr<TBroadMessage> mainMessage_;
  const int64_t idleLimitMs_;
  const int64_t firstPackageMs_;    // 0: no limit
  TServiceMetrics* const metrics_;  // null: nothing is counted

  // Per connection.
  TcpSocket* socket_ = nullptr;
  std::unique_ptr<PackageChannel> channel_;
  std::string clientAddress_;
  bool statusStarted_ = false;
  int requestCounter_ = 0;
  int64_t idleCounter_ = 0;
  std::chrono::steady_clock::time_point firstPackageDeadline_{};
  uint64_t watchId_ = 0;
  // What the status rows show already.
  bool idleLimitShown_ = false;
  std::string instanceShown_;

  // The package that runs now, as the watch thread sees it (under requestMutex_).
  // Statements run before the first package of an answer goes out: a client that
  // leaves after it (its DISCONNECT answered, its error read) cancels nothing.
  std::mutex requestMutex_;
  bool requestRunning_ = false;
  bool leftDuringRequest_ = false;
  bool cancelledStatement_ = false;
  std::atomic<bool> answered_{false};

  std::atomic<bool> terminated_{false};
  std::condition_variable wake_;
  std::thread thread_;
};

}  // namespace scr
