#include "client/RowSegmentPool.h"

#include <string_view>
#include <system_error>

#include "client/PaxRec.h"
#include "client/RowStreamReader.h"

namespace scr {
namespace {

constexpr int kThreads = 2;
// Segments are a piece of text or two (a few hundred KiB): a few MiB wait at most.
constexpr size_t kWaitingSegments = 8;
constexpr std::string_view kRowStart = "<RECORD>";

}  // namespace

RowSegmentPool::RowSegmentPool(ResponseReader& reader, const TPaxFields& columns, BatchSink sink)
    : reader_(reader), columns_(columns.Copy()), sink_(std::move(sink)) {
  for (int i = 0; i < kThreads; ++i) {
    try {
      threads_.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
      // Fewer threads read; with none, Add reads on the caller's thread.
    }
  }
}

RowSegmentPool::~RowSegmentPool() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void RowSegmentPool::Add(std::string text, bool last) {
  auto segment = std::make_unique<Segment>();
  segment->text = std::move(text);
  segment->last = last;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return segments_.size() < kWaitingSegments || failed_; });
  if (failed_) return;
  segments_.push_back(std::move(segment));
  if (threads_.empty()) {
    // No thread to read it: read and hand it on here.
    Segment& added = *segments_.back();
    ++nextToRead_;
    lock.unlock();
    Read(added);
    lock.lock();
    added.read = true;
    HandOn(lock);
    return;
  }
  lock.unlock();
  changed_.notify_all();
}

bool RowSegmentPool::Finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return finished_ || failed_; });
  return !failed_;
}

size_t RowSegmentPool::RowsRead() const {
  std::lock_guard lock(mutex_);
  return rowsRead_ + (ordered_ ? ordered_->RowsRead() : 0);
}

void RowSegmentPool::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || nextToRead_ < segments_.size(); });
    if (stop_) return;
    Segment& segment = *segments_[nextToRead_++];
    // Once the rest is read in order, a segment is only handed on.
    const bool alone = !ordered_ && !failed_;
    lock.unlock();
    if (alone) Read(segment);
    lock.lock();
    segment.read = true;
    HandOn(lock);
  }
}

void RowSegmentPool::Read(Segment& segment) const {
  try {
    TPaxRec rows;
    rows.Structure() = columns_.Copy();
    const std::string_view text = segment.text;
    // A segment before the last is read up to the row start that ends it.
    const size_t stop = segment.last ? text.size() : text.size() - kRowStart.size();
    size_t element = 0;
    const size_t reached = reader_.ReadRowRange(text, 0, stop, rows, element);
    segment.alone = segment.last || reached == stop;
    if (!segment.alone) return;
    ResponseReader::SetColumns(rows.Structure(), segment.batch);
    ResponseReader::AppendRows(rows, segment.batch);
  } catch (...) {
    // Read again in order, where a failure fails the reading.
    segment.alone = false;
  }
}

void RowSegmentPool::HandOn(std::unique_lock<std::mutex>& lock) {
  // One thread at a time hands on, the segments at the front that have been read.
  if (handingOn_) return;
  handingOn_ = true;
  while (!segments_.empty() && segments_.front()->read && !stop_) {
    std::unique_ptr<Segment> segment = std::move(segments_.front());
    segments_.pop_front();
    --nextToRead_;
    const bool skip = failed_;
    if (!skip && !segment->alone && !ordered_) {
      // From here on the rest is one text, read in order.
      ordered_ = std::make_unique<RowStreamReader>(reader_, sink_);
      ordered_->ContinueRows(columns_);
    }
    lock.unlock();
    changed_.notify_all();  // room for Add
    bool ok = true;
    if (!skip) {
      try {
        HandOnOne(*segment);
      } catch (...) {
        ok = false;
      }
    }
    lock.lock();
    if (!ok) failed_ = true;
    if (segment->last) finished_ = true;
  }
  handingOn_ = false;
  changed_.notify_all();
}

void RowSegmentPool::HandOnOne(Segment& segment) {
  if (!ordered_ && segment.alone) {
    rowsRead_ += segment.batch.RowCount();
    // Every segment's rows but empty ones; the last one's always, as the end of a reading.
    if (segment.batch.RowCount() > 0 || segment.last) sink_(segment.batch);
    return;
  }
  InOrder(segment);
}

void RowSegmentPool::InOrder(Segment& segment) {
  std::string_view text = segment.text;
  if (!segment.last) text.remove_suffix(kRowStart.size());
  ordered_->Feed(text);
  if (segment.last) ordered_->Finish();
}

}  // namespace scr
