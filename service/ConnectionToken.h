#pragma once
// The slot registry: which slots exist, which hold a client, and the count of busy
// slots. One registry lock guards the slot list, assignments, TerminateAll and every
// change of the busy count; the listener reads the counts without it.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/TcpSocket.h"
#include "service/ConnectionResource.h"

namespace scr {

class TConnectionToken {
 public:
  TConnectionToken() = default;
  // Joins every worker thread (they end once TerminateAll has stopped them).
  ~TConnectionToken();
  TConnectionToken(const TConnectionToken&) = delete;
  TConnectionToken& operator=(const TConnectionToken&) = delete;

  // Gives the connection to the first free slot in creation order and wakes its worker;
  // closes it when no slot is free. False when it was closed.
  bool AssignSocket(std::unique_ptr<TcpSocket> socket);
  // Tells every worker to end and empties the slot list.
  void TerminateAll();
  // Appends a slot (its number is PoolSize() + 1 by convention of the caller).
  TConnectionResource& AddSlot(std::unique_ptr<TConnectionResource> slot);
  // A worker let its client go: BusyCount - 1, changed flag set. Call under Lock().
  void ReleaseBusyLocked();

  int BusyCount() const { return busyCount_.load(); }
  int PoolSize() const { return poolSize_.load(); }
  // Returns the changed flag and clears it.
  bool TakeChanged() { return changed_.exchange(false); }

  std::mutex& Lock() { return mutex_; }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<TConnectionResource>> slots_;
  // Slots taken out of the list by TerminateAll; their workers may still be ending.
  std::vector<std::unique_ptr<TConnectionResource>> retired_;
  std::atomic<int> busyCount_{0};
  std::atomic<int> poolSize_{0};
  std::atomic<bool> changed_{false};
};

}  // namespace scr
