#pragma once
// The status publisher of the service: every 200 ms it moves queued lines and the
// status rows of the registry into the manager's slots and, when the parameter
// MinMem is 1, returns freed heap memory to the system (malloc_trim).
#include <condition_variable>
#include <mutex>
#include <thread>

#include "serverconf/BroadMessageHandler.h"

namespace scr {

class TMessageDemonService {
 public:
  static constexpr int kStepMs = 200;

  // Created suspended: nothing runs before Resume.
  explicit TMessageDemonService(int minMem,
                                TBroadMessageHandler& handler = TBroadMessageHandler::Global());
  ~TMessageDemonService();  // terminates and joins
  TMessageDemonService(const TMessageDemonService&) = delete;
  TMessageDemonService& operator=(const TMessageDemonService&) = delete;

  void Resume();
  // Ends the loop within one step and waits for the thread.
  void Terminate();
  bool Running() const;
  bool TrimEnabled() const { return minMem_ == 1; }

  // One pass of the loop (trim, lines, status); exceptions are swallowed.
  void Step();

 private:
  void Run();

  const int minMem_;
  TBroadMessageHandler& handler_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool running_ = false;
  std::thread thread_;
};

}  // namespace scr
