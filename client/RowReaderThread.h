#pragma once
// Reads the rows of an answer while the caller's thread receives and inflates the
// text: from 1 MiB of text on, the stream hands its rows in segments to two
// threads of their own (RowSegmentPool), so that on two cores the row reading
// (and what the row sink does) runs beside the inflating instead of after it.
// The rows of a small answer are read on the caller's thread.
#include <cstddef>
#include <string_view>

#include "client/RowStreamReader.h"

namespace scr {

class RowReaderThread {
 public:
  explicit RowReaderThread(RowStreamReader& stream);
  RowReaderThread(const RowReaderThread&) = delete;
  RowReaderThread& operator=(const RowReaderThread&) = delete;

  // The next piece of text; waits while the reading is far behind.
  void Feed(std::string_view text);
  // The text is complete: reads the rest and finishes the reading. False when
  // reading failed (an exception of the reader or of its row sink).
  bool Finish();

 private:
  RowStreamReader& stream_;
  bool failed_ = false;
  size_t fed_ = 0;
};

}  // namespace scr
