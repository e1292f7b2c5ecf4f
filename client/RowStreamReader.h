#pragma once
// Reads the text of a response package as it arrives, piece by piece: the head
// with the reader's own rules once the first row has begun, then the rows, each
// batch of complete rows handed on as a table the moment its text is there. Only
// the unfinished tail of the text is kept. The head and the outcome (result,
// error code, check code, structure) are in the reader's TPaxRec as a whole
// reading leaves them; the rows are not (they went to the sink).
//
// The rows come out as ResponseReader::FillResultSet makes them of a whole
// reading: both read rows with ResponseReader::ReadRowRange, and a step of the
// reading that reaches the end of the text held so far is taken again when more
// text has come.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "client/PaxRec.h"
#include "client/ResponseReader.h"
#include "client/ResultTable.h"

namespace scr {

class RowSegmentPool;

class RowStreamReader {
 public:
  // Rows read since the last call, with the columns of the structure. Called at
  // least once, by Finish when not before, so that the columns of an empty
  // result are known too. The table is cleared after the call.
  using BatchSink = std::function<void(const ResultTable& rows)>;

  // The head is read once this much text has come after the first row start (or
  // at the end): the reader's tolerance rules for stray quotes look ahead past a
  // tag, up to a KiB in a text that is not well-formed, and must see what a whole
  // reading sees.
  static constexpr size_t kHeadLookahead = size_t{64} << 10;

  RowStreamReader(ResponseReader& reader, BatchSink sink, size_t headLookahead = kHeadLookahead);
  ~RowStreamReader();

  // From the next row boundary on, the rows are read on two threads (RowSegmentPool)
  // while this one goes on taking the text.
  void ReadOnTwoThreads();
  // Starts with the rows: the text fed begins at a row start tag, the columns are
  // these. For reading the rest of a text whose head was read elsewhere.
  void ContinueRows(const TPaxFields& columns);

  // The next piece of the (trimmed or untrimmed) UTF-8 text.
  void Feed(std::string_view text);
  // The text is complete: reads what is left.
  void Finish();

  size_t RowsRead() const { return rowsRead_; }

 private:
  // Reads the rows of text_ from pos_ that end before stop; false when it had to
  // stop short at an unfinished tag (pos_ is then there).
  bool ReadRows(size_t stop);
  // Hands on the rows read when the last of them is complete.
  void EmitCompleteRows();
  // Hands on the rows read (none: the columns only, once).
  void Emit();
  // At a row boundary with every row read handed on, the rows from here on go to
  // the pool in segments; false when the reading is not there.
  bool StartSegments();
  void AddSegment(size_t end, bool last);

  ResponseReader& reader_;
  BatchSink sink_;
  std::string text_;
  size_t headLookahead_;
  // Where the head was last looked for the first row, and where it was found.
  size_t headSearched_ = 0;
  size_t firstRow_ = std::string::npos;
  bool inRows_ = false;
  // The head could not be read ahead of the end; the whole text is read at Finish.
  bool wholeReading_ = false;
  size_t pos_ = 0;
  size_t element_ = 0;
  TPaxRec rows_;
  ResultTable batch_;
  bool emitted_ = false;
  size_t rowsRead_ = 0;
  bool twoThreadsWanted_ = false;
  std::unique_ptr<RowSegmentPool> pool_;
};

}  // namespace scr
