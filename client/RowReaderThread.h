#pragma once
// Reads the rows of an answer on a thread of its own while the caller's thread
// receives and inflates the text: on two cores the row reading (and what the
// row sink does) runs beside the inflating instead of after it. The pieces of
// text pass through a short queue, so memory stays bounded when one side is
// slower. The rows of a small answer, and those of any answer while no second
// thread could be started, are read on the caller's thread.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "client/RowStreamReader.h"

namespace scr {

class RowReaderThread {
 public:
  explicit RowReaderThread(RowStreamReader& stream);
  // Stops the reading where it is (the text did not end well) and joins.
  ~RowReaderThread();
  RowReaderThread(const RowReaderThread&) = delete;
  RowReaderThread& operator=(const RowReaderThread&) = delete;

  // The next piece of text (copied); waits while the queue is full.
  void Feed(std::string_view text);
  // The text is complete: reads the rest and finishes the reading. False when
  // reading failed (an exception of the reader or of its row sink).
  bool Finish();

 private:
  void StartThread();
  void Run();
  // Feeds one piece to the reader on the calling thread; false once it failed.
  bool Read(std::string_view text);
  void FinishReading();

  RowStreamReader& stream_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  // Emptied buffers, kept for their capacity.
  std::vector<std::string> spare_;
  bool ended_ = false;     // no more text will come
  bool complete_ = false;  // and it came whole: finish the reading
  bool failed_ = false;
  size_t fed_ = 0;
  bool threadTried_ = false;
  std::thread thread_;
};

}  // namespace scr
