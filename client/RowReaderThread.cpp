#include "client/RowReaderThread.h"

namespace scr {
namespace {

// The rows go to threads of their own once this much text has come: for a small
// answer starting them costs more than it saves (tens of microseconds a query).
constexpr size_t kThreadsFrom = size_t{1} << 20;

}  // namespace

RowReaderThread::RowReaderThread(RowStreamReader& stream) : stream_(stream) {}

void RowReaderThread::Feed(std::string_view text) {
  if (failed_) return;
  const bool wasSmall = fed_ <= kThreadsFrom;
  fed_ += text.size();
  if (wasSmall && fed_ > kThreadsFrom) stream_.ReadOnTwoThreads();
  try {
    stream_.Feed(text);
  } catch (...) {
    failed_ = true;
  }
}

bool RowReaderThread::Finish() {
  if (failed_) return false;
  try {
    stream_.Finish();
  } catch (...) {
    failed_ = true;
  }
  return !failed_;
}

}  // namespace scr
