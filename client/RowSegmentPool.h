#pragma once
// Reads the rows of a long answer on two threads: the text comes in segments cut
// at row start tags, each segment is read alone into a table of its own, and the
// tables go to the sink in the order of the text, one at a time. A segment reads
// alone as it reads in the whole text unless its last tag runs into the row start
// that ends it, which only a text that is not well-formed does; from such a
// segment on the rest is read in order, as one text, on the thread whose turn it
// is to hand rows on.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/PaxFields.h"
#include "client/ResponseReader.h"
#include "client/ResultTable.h"

namespace scr {

class RowStreamReader;

class RowSegmentPool {
 public:
  using BatchSink = std::function<void(const ResultTable& rows)>;

  // columns: the structure every row has; reader reads the rows (with its row
  // reading, which changes nothing in it, from both threads).
  RowSegmentPool(ResponseReader& reader, const TPaxFields& columns, BatchSink sink);
  // Stops the reading where it is and joins.
  ~RowSegmentPool();
  RowSegmentPool(const RowSegmentPool&) = delete;
  RowSegmentPool& operator=(const RowSegmentPool&) = delete;

  // The next segment: text from a row start tag on. A segment that is not the last
  // ends with the row start tag of the next one, which is read by the next. Waits
  // while several segments wait.
  void Add(std::string text, bool last);
  // Waits until every segment has been handed on. False when a reading or the sink
  // failed.
  bool Finish();
  // After Finish.
  size_t RowsRead() const;

 private:
  struct Segment {
    std::string text;
    bool last = false;
    bool read = false;
    // The reading reached the row start that ends the segment, as the whole text's would.
    bool alone = false;
    ResultTable batch;
  };

  void Run();
  void Read(Segment& segment) const;
  // Hands on the segments read at the front, in order; mutex_ held on entry and return.
  void HandOn(std::unique_lock<std::mutex>& lock);
  void HandOnOne(Segment& segment);
  void InOrder(Segment& segment);

  ResponseReader& reader_;
  TPaxFields columns_;
  BatchSink sink_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Segment>> segments_;  // not yet handed on, in order
  size_t nextToRead_ = 0;                          // index in segments_
  bool handingOn_ = false;
  bool stop_ = false;
  bool failed_ = false;
  bool finished_ = false;  // the last segment has been handed on
  size_t rowsRead_ = 0;
  // From the first segment that does not read alone on.
  std::unique_ptr<RowStreamReader> ordered_;
  std::vector<std::thread> threads_;
};

}  // namespace scr
