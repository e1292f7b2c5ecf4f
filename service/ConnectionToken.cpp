#include "service/ConnectionToken.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <chrono>
#include <exception>

#include "serverconf/BroadMessage.h"
#include "service/ClientService.h"

namespace scr {
namespace {

// The client has sent bytes that its worker has not read yet: a request waiting for a
// worker that has not had its turn (a worker just started, or one the machine has
// not run yet), not a silent connection.
bool HasUnreadBytes(const TcpSocket& socket) {
  int count = 0;
  return ::ioctl(socket.Fd(), FIONREAD, &count) == 0 && count > 0;
}

}  // namespace

TConnectionToken::~TConnectionToken() {
  TerminateAll();
  std::vector<std::unique_ptr<TConnectionResource>> ending;
  {
    std::lock_guard lock(mutex_);
    ending = std::move(retired_);
  }
  ending.clear();  // joins the worker threads, outside the lock they take when ending
}

TConnectionResource& TConnectionToken::AddSlot(std::unique_ptr<TConnectionResource> slot) {
  std::lock_guard lock(mutex_);
  slots_.push_back(std::move(slot));
  poolSize_ = int(slots_.size());
  return *slots_.back();
}

bool TConnectionToken::AssignSocket(std::unique_ptr<TcpSocket> socket) {
  std::lock_guard lock(mutex_);
  for (auto& slot : slots_) {
    if (slot->busy || !slot->worker) continue;
    slot->peerAddress = socket->PeerAddress();
    slot->acceptedAt = std::chrono::steady_clock::now();
    slot->completedPackage = false;
    slot->evicted = false;
    slot->socket = std::move(socket);
    if (slot->statusMessage) {
      slot->statusMessage->MarkBusy();
      slot->statusMessage->SetRequestCount(slot->requestCount);
    }
    slot->busy = true;
    slot->worker->Resume();
    ++busyCount_;
    changed_ = true;
    return true;
  }
  socket->Close();
  return false;
}

void TConnectionToken::TerminateAll() {
  std::lock_guard lock(mutex_);
  for (auto& slot : slots_) {
    try {
      if (slot->worker) slot->worker->Terminate();
      slot->stop = true;
    } catch (const std::exception&) {
      // That slot keeps running; the others are still told to end.
    }
  }
  for (auto& slot : slots_) retired_.push_back(std::move(slot));
  slots_.clear();
  poolSize_ = 0;
}

void TConnectionToken::ReleaseBusyLocked() {
  --busyCount_;
  changed_ = true;
  released_.notify_all();
}

int TConnectionToken::CountFrom(const std::string& address) {
  std::lock_guard lock(mutex_);
  int count = 0;
  for (const auto& slot : slots_)
    if (slot->busy && slot->peerAddress == address) ++count;
  return count;
}

std::string TConnectionToken::EvictLongestSilent() {
  std::lock_guard lock(mutex_);
  TConnectionResource* longest = nullptr;
  for (const auto& slot : slots_) {
    if (!slot->busy || !slot->socket || slot->completedPackage || slot->evicted ||
        HasUnreadBytes(*slot->socket))
      continue;
    if (!longest || slot->acceptedAt < longest->acceptedAt) longest = slot.get();
  }
  if (!longest) return {};
  longest->evicted = true;
  // The descriptor stays open (the worker closes it); its reads end at once.
  ::shutdown(longest->socket->Fd(), SHUT_RDWR);
  return longest->peerAddress;
}

bool TConnectionToken::WaitBusyBelow(int limit, int timeoutMs) {
  std::unique_lock lock(mutex_);
  return released_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return busyCount_ < limit; });
}

}  // namespace scr
