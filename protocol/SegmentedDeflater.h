#pragma once
// Compresses a package text into one zlib stream while the text is still being
// written. The writer hands the text over segment by segment; a helper thread
// compresses each segment as raw deflate ending with a sync flush (byte-aligned,
// not the last block) while the writer goes on, and when the helper falls behind
// the writer compresses the segment it just made itself, so that both cores work
// and no more than a few segments of text wait. At the end a head, the text that
// goes in front of all segments (it holds what is known only then), is compressed,
// the rest of the text becomes the final blocks, and the parts are joined behind
// one zlib header with one Adler-32 combined from theirs. Any inflater reads the
// stream as the text of head and segments in order.
//
// The first segment decides the coding for all parts (ChooseCoding: a fixed level
// as given, with zlib; auto level 1 with ISA-L, much the fastest deflate at that
// level). A segment's text is dropped once it is compressed.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "protocol/CompressLevel.h"
#include "protocol/ZlibCodec.h"

namespace scr {

class SegmentedDeflater {
 public:
  // Text per segment: large enough that a segment's compression costs far more
  // than handing it over, small enough to stay in the caches while it is written.
  static constexpr size_t kDefaultSegmentSize = size_t{512} << 10;

  explicit SegmentedDeflater(CompressLevel setting, size_t segmentSize = kDefaultSegmentSize);
  ~SegmentedDeflater();
  SegmentedDeflater(const SegmentedDeflater&) = delete;
  SegmentedDeflater& operator=(const SegmentedDeflater&) = delete;

  size_t SegmentSize() const { return segmentSize_; }
  // Hands over text[from..] as the next segment (the bytes before from are not
  // part of the package: a gap the caller keeps in its buffers).
  void Add(std::string&& text, size_t from = 0);
  // A buffer for the caller's next segment: one whose text was compressed when
  // there is one (its capacity kept), else a new one. Empty either way.
  std::string SpareBuffer();
  // Compresses head, which goes first, and last, the final blocks, waits for the
  // segments and returns the whole zlib stream; empty when compressing failed.
  std::string Finish(std::string_view head, std::string_view last);

  size_t SegmentCount() const { return parts_.size(); }
  // Text bytes handed over with Add so far.
  size_t TextSize() const { return textSize_; }
  BodyCoding Coding() const { return coding_; }

 private:
  struct Part {
    std::string text;  // with the caller's gap in front
    size_t from = 0;
    std::string out;  // raw deflate, ending with a sync flush
    uint32_t adler = 1;
    size_t length = 0;
    bool ok = false;
  };
  class Stream;

  void Compress(Part& part, Stream& stream);
  void Recycle(std::string&& text);
  void Work();
  void StopHelper();

  CompressLevel setting_;
  size_t segmentSize_;
  BodyCoding coding_;
  bool codingChosen_ = false;
  size_t textSize_ = 0;
  bool fast_ = false;                  // auto's level: ISA-L rather than zlib
  std::unique_ptr<Stream> ownStream_;  // the writer's, for segments it compresses itself

  std::mutex mutex_;
  std::condition_variable wake_;
  // In text order; only the writer's thread touches it (the helper gets waiting_).
  std::deque<std::unique_ptr<Part>> parts_;
  std::deque<Part*> waiting_;  // guarded by mutex_
  size_t busy_ = 0;            // parts being compressed, guarded by mutex_
  std::condition_variable idle_;
  std::vector<std::string> spares_;  // guarded by mutex_
  bool stop_ = false;
  std::thread helper_;
};

}  // namespace scr
