#pragma once
// The slot registry: which slots exist, which hold a client, and the count of busy
// slots. One registry lock guards the slot list, assignments, TerminateAll and every
// change of the busy count; the listener reads the counts without it.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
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

  // How many busy slots hold a client from address.
  int CountFrom(const std::string& address);
  // Ends the connection that has waited longest for its first complete package, so
  // that a new client can take its place: its socket is shut down, which wakes its
  // worker. A connection whose bytes wait unread is not silent: its client has spoken
  // and its worker has not had its turn yet. The evicted peer's address, or "" when
  // every busy slot has a client that completed a package, has bytes waiting, or is
  // already being evicted.
  std::string EvictLongestSilent();
  // Waits up to timeoutMs until fewer than limit slots are busy.
  bool WaitBusyBelow(int limit, int timeoutMs);

  int BusyCount() const { return busyCount_.load(); }
  int PoolSize() const { return poolSize_.load(); }
  // Returns the changed flag and clears it.
  bool TakeChanged() { return changed_.exchange(false); }

  std::mutex& Lock() { return mutex_; }

 private:
  std::mutex mutex_;
  std::condition_variable released_;  // a busy slot came free
  std::vector<std::unique_ptr<TConnectionResource>> slots_;
  // Slots taken out of the list by TerminateAll; their workers may still be ending.
  std::vector<std::unique_ptr<TConnectionResource>> retired_;
  std::atomic<int> busyCount_{0};
  std::atomic<int> poolSize_{0};
  std::atomic<bool> changed_{false};
};

}  // namespace scr
