#include "client/RowStreamReader.h"

#include <algorithm>
#include <stdexcept>

#include "client/RowSegmentPool.h"
#include "common/StringUtil.h"

namespace scr {
namespace {

// The row start tag as the service writes it.
constexpr std::string_view kRowStart = "<RECORD>";

}  // namespace

RowStreamReader::RowStreamReader(ResponseReader& reader, BatchSink sink, size_t headLookahead)
    : reader_(reader), sink_(std::move(sink)), headLookahead_(headLookahead) {}

RowStreamReader::~RowStreamReader() = default;

void RowStreamReader::ReadOnTwoThreads() {
  twoThreadsWanted_ = true;
}

void RowStreamReader::ContinueRows(const TPaxFields& columns) {
  inRows_ = true;
  rows_.Structure() = columns.Copy();
}

bool RowStreamReader::StartSegments() {
  if (!pool_ && twoThreadsWanted_ && rows_.RecordCount() == 0 &&
      std::string_view(text_).substr(pos_, kRowStart.size()) == kRowStart) {
    text_.erase(0, pos_);
    pos_ = 0;
    pool_ = std::make_unique<RowSegmentPool>(reader_, rows_.Structure(), sink_);
  }
  return pool_ != nullptr;
}

void RowStreamReader::AddSegment(size_t end, bool last) {
  // The text up to end goes on its own; the rest stays for the next segment.
  std::string segment;
  segment.swap(text_);
  if (!last) {
    text_.reserve(segment.capacity());
    text_.assign(segment, end - kRowStart.size());
    segment.resize(end);
  }
  pool_->Add(std::move(segment), last);
}

void RowStreamReader::Feed(std::string_view text) {
  if (text.empty()) return;
  if (text_.empty() && !inRows_) text = TrimLeftView(text);
  text_.append(text);
  if (wholeReading_) return;
  if (!inRows_) {
    // The head is read once the first row has begun (before that, a piece may end
    // inside any of its elements) and enough has come after it.
    if (firstRow_ == std::string::npos) {
      const size_t from = headSearched_ > kRowStart.size() ? headSearched_ - kRowStart.size() : 0;
      firstRow_ = text_.find(kRowStart, from);
      headSearched_ = text_.size();
      if (firstRow_ == std::string::npos) return;
    }
    if (text_.size() - firstRow_ < kRowStart.size() + headLookahead_) return;
    const size_t rows = reader_.ReadHead(text_);
    if (rows == std::string_view::npos) {
      wholeReading_ = true;
      return;
    }
    if (text_.size() - rows < headLookahead_) {
      // The first row the reader saw starts later than the one searched for: the
      // head is read again once enough has come after it.
      firstRow_ = rows - kRowStart.size();
      return;
    }
    inRows_ = true;
    rows_.Structure() = reader_.Rec().Structure().Copy();
    rows_.AddRecord();
    pos_ = rows;
  }
  // Rows are complete up to the last row start that has arrived.
  const size_t lastRow = text_.rfind(kRowStart);
  if (lastRow == std::string::npos || lastRow < pos_) return;
  if (pool_) {
    // A segment ends with the row start of the next, which reads it.
    if (lastRow > 0) AddSegment(lastRow + kRowStart.size(), false);
    return;
  }
  if (ReadRows(lastRow)) {
    EmitCompleteRows();
    if (StartSegments()) return;
    // What the reading has passed is not needed again.
    text_.erase(0, pos_);
    pos_ = 0;
  }
}

bool RowStreamReader::ReadRows(size_t stop) {
  size_t resume = pos_;
  const size_t reached = reader_.ReadRowRange(text_, pos_, stop, rows_, element_, &resume);
  if (reached == std::string_view::npos) {
    pos_ = resume;
    return false;
  }
  pos_ = reached;
  return true;
}

void RowStreamReader::EmitCompleteRows() {
  // The last row read may go on past the point reached only when the reading
  // stopped elsewhere than at a row start; it then waits for the next batch.
  const bool lastComplete = pos_ + kRowStart.size() <= text_.size() &&
                            std::string_view(text_).substr(pos_, kRowStart.size()) == kRowStart;
  if (lastComplete && rows_.RecordCount() > 0) Emit();
}

void RowStreamReader::Emit() {
  if (!emitted_) ResponseReader::SetColumns(rows_.Structure(), batch_);
  ResponseReader::AppendRows(rows_, batch_);
  rowsRead_ += rows_.RecordCount();
  rows_.ClearRecords();
  emitted_ = true;
  sink_(batch_);
  batch_.ClearRows();
}

void RowStreamReader::Finish() {
  if (pool_) {
    AddSegment(text_.size(), true);
    if (!pool_->Finish()) throw std::runtime_error("reading the rows failed");
    rowsRead_ += pool_->RowsRead();
    return;
  }
  if (inRows_) {
    ReadRows(text_.size());
  } else {
    // No row has begun (or the head could not be read ahead): one whole reading.
    reader_.ReadResponse(text_);
    rows_.Structure() = reader_.Rec().Structure().Copy();
    rows_.TakeRecords(reader_.Rec());
  }
  Emit();
  text_.clear();
  text_.shrink_to_fit();
}

}  // namespace scr
