#include "client/RowStreamReader.h"

#include <algorithm>

#include "common/StringUtil.h"

namespace scr {
namespace {

// The row start tag as the service writes it.
constexpr std::string_view kRowStart = "<RECORD>";

}  // namespace

RowStreamReader::RowStreamReader(ResponseReader& reader, BatchSink sink, size_t headLookahead)
    : reader_(reader), sink_(std::move(sink)), headLookahead_(headLookahead) {}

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
  if (ReadRows(lastRow)) {
    EmitCompleteRows();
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
