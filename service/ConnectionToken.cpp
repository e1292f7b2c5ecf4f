#include "service/ConnectionToken.h"

#include <exception>

#include "serverconf/BroadMessage.h"
#include "service/ClientService.h"

namespace scr {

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
}

}  // namespace scr
