#include "service/ClientService.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "common/StringUtil.h"
#include "platform/TcpSocket.h"
#include "protocol/PackageChannel.h"
#include "serverconf/BroadMessage.h"
#include "service/ClientWatch.h"
#include "service/ConnectionResource.h"
#include "service/ConnectionToken.h"
#include "service/ServiceMetrics.h"
#include "service/TransLog.h"

namespace scr {

TClientService::TClientService(TConnectionResource& slot, TConnectionToken& token,
                               std::unique_ptr<RequestDispatcher> dispatcher,
                               std::shared_ptr<TBroadMessage> mainMessage, int64_t idleLimitMs,
                               int64_t firstPackageMs, TServiceMetrics* metrics)
    : slot_(slot),
      token_(token),
      dispatcher_(std::move(dispatcher)),
      slotMessage_(slot.statusMessage),
      mainMessage_(std::move(mainMessage)),
      idleLimitMs_(idleLimitMs),
      firstPackageMs_(firstPackageMs),
      metrics_(metrics) {
  if (!dispatcher_) throw std::invalid_argument("a worker needs a request processor");
}

TClientService::~TClientService() {
  {
    std::lock_guard lock(token_.Lock());
    Terminate();
  }
  if (thread_.joinable()) thread_.join();
}

void TClientService::Start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Execute(); });
}

void TClientService::Resume() {
  wake_.notify_one();
}

void TClientService::Terminate() {
  terminated_ = true;
  wake_.notify_one();
}

bool TClientService::Stopping() const {
  return terminated_ || slot_.stop;
}

void TClientService::Execute() {
  WriteTransLog("启动客户代理服务线程。");
  while (WaitForClient()) {
    BeginConnection();
    bool holding = StartTls();
    if (!holding) EndConnection(EndReason::kNetwork);
    while (holding && !Stopping()) {
      try {
        holding = ServeOnce();
      } catch (...) {
        // A failed step leaves the connection as it was.
      }
    }
  }
  WriteTransLog("停止客户代理服务线程。");
  slot_.ended = true;
  if (socket_) LeaveWhileHolding();
}

bool TClientService::WaitForClient() {
  std::unique_lock lock(token_.Lock());
  wake_.wait(lock, [this] { return Stopping() || slot_.socket != nullptr; });
  // A client given to the slot just as the service stops is held all the same, so
  // that leaving lets it go and gives back its busy count (the stop waits for it).
  socket_ = slot_.socket.get();
  return !Stopping();
}

void TClientService::BeginConnection() {
  // A new client starts from nothing: no handshake, no instance, no user.
  statusStarted_ = false;
  requestCounter_ = 0;
  idleCounter_ = 0;
  idleLimitShown_ = false;
  instanceShown_.clear();
  clientAddress_ = socket_->PeerAddress();
  firstPackageDeadline_ =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(firstPackageMs_);
  dispatcher_->Reset();
  dispatcher_->SetWireRate([this] { return socket_->DeliveryRate(); });
  channel_ = std::make_unique<PackageChannel>(*socket_, std::string(kTransPrefix));
  // Also a body that trickles in stops at the first-package limit.
  channel_->SetTerminated([this] { return Stopping() || CutOff(); });
  watchId_ = TClientWatch::Global().Watch(socket_->Fd(), [this] { ClientLeft(); });
}

bool TClientService::FirstPackageOverdue() const {
  return firstPackageMs_ > 0 && !slot_.completedPackage &&
         std::chrono::steady_clock::now() >= firstPackageDeadline_;
}

bool TClientService::CutOff() const {
  return slot_.evicted || FirstPackageOverdue();
}

bool TClientService::StartTls() {
  if (!socket_->TlsExpected()) return true;
  // The handshake is part of the first package's time, and bounded without one.
  for (int waited = 0; waited < kTlsHandshakeMs && !Stopping() && !CutOff(); waited += kTlsStepMs) {
    if (socket_->HandshakeTls(kTlsStepMs)) {
      WriteTransLog("加密连接: " + clientAddress_ + " " + socket_->TlsDescription());
      std::lock_guard lock(token_.Lock());
      slot_.encrypted = true;
      return true;
    }
    if (socket_->LastError() != kSockTimedOut) break;
  }
  const std::string reason =
      socket_->TlsFailure().empty() ? std::string("timed out") : socket_->TlsFailure();
  WriteTransLog("加密握手失败: " + clientAddress_ + " " + reason);
  if (metrics_) metrics_->TlsHandshakeFailed();
  return false;
}

// A TLS client on the plain port waits for an answer to its hello that will never
// come: end its connection at once, so it learns of the mistake.
bool TClientService::TlsHelloInTheClear() {
  constexpr int kTlsHandshakeRecord = 0x16;
  if (requestCounter_ != 0 || socket_->TlsExpected() || socket_->PeekByte() != kTlsHandshakeRecord)
    return false;
  WriteTransLog("非加密端口收到TLS握手: " + clientAddress_);
  return true;
}

void TClientService::StartStatus() {
  {
    std::lock_guard lock(token_.Lock());
    slot_.localId = dispatcher_->LocalId();
    slot_.clientAddress = clientAddress_;
    slot_.transferFactor = dispatcher_->TransferFactor();
  }
  if (slotMessage_) {
    slotMessage_->MarkBusy();
    slotMessage_->SetEncrypted(socket_->IsEncrypted());
  }
  statusStarted_ = true;
}

bool TClientService::ServeOnce() {
  if (!statusStarted_ && dispatcher_->HandshakeDone()) StartStatus();
  // Shown once a connection: the rows are locked for every change.
  if (!idleLimitShown_) {
    const int limit = static_cast<int>(std::min<int64_t>(idleLimitMs_, INT32_MAX));
    if (mainMessage_) mainMessage_->SetIdleLimit(limit);
    if (slotMessage_) slotMessage_->SetIdleLimit(limit);
    idleLimitShown_ = true;
  }

  bool failed = false;
  if (socket_->CanRead(kPollMs)) {
    failed = TlsHelloInTheClear() || !ReceiveAndAnswer();
  } else {
    idleCounter_ += kPollMs;
  }

  const bool lost = IsConnectionLost(socket_->LastError());
  const bool idleOut = idleCounter_ >= idleLimitMs_;
  const bool disconnect = dispatcher_->DisconnectRequested();
  const bool evicted = slot_.evicted;
  const bool overdue = FirstPackageOverdue();
  if (!lost && !idleOut && !disconnect && !failed && !evicted && !overdue) return true;
  EndReason reason = EndReason::kNetwork;
  if (disconnect)
    reason = EndReason::kDisconnect;
  else if (evicted)
    reason = EndReason::kEvicted;
  else if (overdue)
    reason = EndReason::kFirstPackage;
  else if (idleOut)
    reason = EndReason::kIdle;
  EndConnection(reason);
  return false;
}

// False when the package could not be received or processed: the stream is out of
// step or the client is hostile, so the connection ends whatever the idle limit.
bool TClientService::ReceiveAndAnswer() {
  std::string text;
  channel_->ReceivePackage(text);
  idleCounter_ = 0;
  if (TrimView(text).empty()) {
    idleCounter_ += kSilenceLimit;
    return false;
  }
  if (metrics_) {
    const PackageChannel::BodySizes sizes = channel_->LastReceived();
    metrics_->CountReceived(sizes.compressed, sizes.text);
  }
  slot_.completedPackage = true;
  ++requestCounter_;
  bool processed = true;
  try {
    Answer(text);
  } catch (const std::exception& e) {
    WriteTransLog(std::string("请求处理失败:") + e.what());
    processed = false;
  }
  const std::string localId = dispatcher_->LocalId();
  bool changed = false;
  {
    std::lock_guard lock(token_.Lock());
    slot_.requestCount = requestCounter_;
    if (localId != slot_.localId) {
      slot_.localId = localId;
      changed = true;
    }
  }
  if (slotMessage_) {
    slotMessage_->SetRequestCount(requestCounter_);
    // After the request, so the row names an instance from its opening on.
    if (dispatcher_->HandshakeDone()) {
      std::string instance = dispatcher_->InstanceName();
      if (instance != instanceShown_) {
        instanceShown_ = instance;
        slotMessage_->SetInstance(std::move(instance));
      }
    }
  }
  if (changed) {
    WriteTransLog("do cleaning..." + localId);
    WriteTransLog("end do cleaning.");
  }
  return processed;
}

void TClientService::Answer(const std::string& text) {
  {
    std::lock_guard lock(requestMutex_);
    requestRunning_ = true;
    leftDuringRequest_ = false;
    cancelledStatement_ = false;
    answered_ = false;
  }
  bool left = false;
  bool cancelled = false;
  const auto requestEnded = [&] {
    std::lock_guard lock(requestMutex_);
    requestRunning_ = false;
    left = leftDuringRequest_;
    cancelled = cancelledStatement_;
  };
  try {
    dispatcher_->Dispatch(text, [this](std::string_view body) {
      answered_ = true;
      channel_->SetTransferFactor(dispatcher_->TransferFactor());
      return channel_->SendPackage(body) && !IsConnectionLost(socket_->LastError());
    });
  } catch (...) {
    requestEnded();
    throw;
  }
  requestEnded();
  if (left) WriteTransLog("客户端: " + clientAddress_ + " 已断开, 取消了正在执行的语句");
  // Nor does one that leaves without waiting for the answer to its DISCONNECT.
  if (cancelled && metrics_ && !dispatcher_->DisconnectRequested()) metrics_->StatementCancelled();
}

void TClientService::ClientLeft() {
  std::lock_guard lock(requestMutex_);
  // Between packages the worker's own read finds the connection closed.
  if (!requestRunning_) return;
  leftDuringRequest_ = true;
  if (!answered_) cancelledStatement_ = true;
  dispatcher_->CancelRunning();
}

void TClientService::EndConnection(EndReason reason) {
  try {
    if (slotMessage_) {
      slotMessage_->MarkFree();
      slotMessage_->SetInstance("");
      slotMessage_->SetIdleLimit(0);
    }
  } catch (...) {
  }
  switch (reason) {
    case EndReason::kIdle:
      WriteTransLog(std::to_string(idleCounter_) + ":" + std::to_string(idleLimitMs_) +
                    "客户端: " + clientAddress_ + " 连接断开或超时");
      WriteTransLog("网络错误！");
      break;
    case EndReason::kFirstPackage:
      if (metrics_) metrics_->FirstPackageOverdue();
      WriteTransLog("客户端: " + clientAddress_ + " 在" + std::to_string(firstPackageMs_ / 1000) +
                    "秒内未发来完整的请求包, 连接关闭");
      break;
    case EndReason::kNetwork:
      WriteTransLog("网络错误！");
      break;
    case EndReason::kDisconnect:
    case EndReason::kEvicted:  // the listener has logged it
      break;
  }
  EndClient();
  std::lock_guard lock(token_.Lock());
  token_.ReleaseBusyLocked();
  requestCounter_ = 0;
  idleCounter_ = 0;
  socket_ = nullptr;
  slot_.busy = false;
  slot_.encrypted = false;
  if (slot_.socket) slot_.socket->Close();
  slot_.socket.reset();
  if (slotMessage_) {
    slotMessage_->MarkFree();
    slotMessage_->SetRequestCount(slot_.requestCount);
  }
}

void TClientService::EndClient() {
  // Before the socket is closed, and so that no callback runs any more.
  TClientWatch::Global().Unwatch(watchId_);
  watchId_ = 0;
  channel_.reset();
  try {
    dispatcher_->ClientGone();
  } catch (...) {
  }
}

// The thread ends while it still holds a client (the service stops).
void TClientService::LeaveWhileHolding() {
  EndClient();
  std::lock_guard lock(token_.Lock());
  token_.ReleaseBusyLocked();
  socket_ = nullptr;
  slot_.busy = false;
  if (slot_.socket) slot_.socket->Close();
  slot_.socket.reset();
}

}  // namespace scr
