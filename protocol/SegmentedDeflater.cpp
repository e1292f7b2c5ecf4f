#include "protocol/SegmentedDeflater.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace scr {
namespace {

// Buffers of compressed text kept for the next segments.
constexpr size_t kMaxSpares = 2;
// Segments waiting for the helper before the writer compresses one itself.
constexpr size_t kMaxWaiting = 1;

}  // namespace

// Deflates the parts of one body, raw, with the state reused from part to part.
// Auto's level goes to ISA-L's level 1, which on recordset text is five times
// faster than zlib's level 1 and no larger, and on the hexadecimal of file data
// twice as fast as zlib's Huffman coding alone; fixed levels go to zlib.
class SegmentedDeflater::Stream {
 public:
  Stream(BodyCoding coding, bool fast) : fast_(fast) {
    if (fast_) {
      levelBuffer_ = std::make_unique_for_overwrite<uint8_t[]>(ISAL_DEF_LVL1_DEFAULT);
      ready_ = true;
      return;
    }
    ready_ = deflateInit2(&zs_, coding.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Stream() {
    if (ready_ && !fast_) deflateEnd(&zs_);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Deflate of text ending byte-aligned, not as the last block (the stream goes
  // on after it); with final, the last blocks of the stream.
  bool Deflate(std::string_view text, bool final, std::string& out) {
    if (!ready_) return false;
    const size_t bound = text.size() + text.size() / 8 + 1024;
    if (bound > capacity_) {
      buffer_ = std::make_unique_for_overwrite<char[]>(bound);
      capacity_ = bound;
    }
    size_t written = 0;
    if (fast_ ? !DeflateFast(text, final, written) : !DeflateZlib(text, final, written)) {
      return false;
    }
    out.assign(buffer_.get(), written);
    return true;
  }

 private:
  bool DeflateFast(std::string_view text, bool final, size_t& written) {
    isal_zstream s;
    isal_deflate_stateless_init(&s);
    s.level = 1;
    s.level_buf = levelBuffer_.get();
    s.level_buf_size = ISAL_DEF_LVL1_DEFAULT;
    s.gzip_flag = IGZIP_DEFLATE;
    s.end_of_stream = final ? 1 : 0;
    s.flush = final ? NO_FLUSH : FULL_FLUSH;
    s.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));
    s.avail_in = static_cast<uint32_t>(text.size());
    s.next_out = reinterpret_cast<uint8_t*>(buffer_.get());
    s.avail_out = static_cast<uint32_t>(capacity_);
    if (isal_deflate_stateless(&s) != COMP_OK || s.avail_in != 0) return false;
    written = s.total_out;
    return true;
  }

  bool DeflateZlib(std::string_view text, bool final, size_t& written) {
    if (deflateReset(&zs_) != Z_OK) return false;
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs_.avail_in = static_cast<uInt>(text.size());
    zs_.next_out = reinterpret_cast<Bytef*>(buffer_.get());
    zs_.avail_out = static_cast<uInt>(capacity_);
    const int rc = deflate(&zs_, final ? Z_FINISH : Z_SYNC_FLUSH);
    if (rc != (final ? Z_STREAM_END : Z_OK) || zs_.avail_in != 0 || zs_.avail_out == 0) {
      return false;
    }
    written = capacity_ - zs_.avail_out;
    return true;
  }

  bool fast_;
  bool ready_ = false;
  z_stream zs_{};
  std::unique_ptr<uint8_t[]> levelBuffer_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
};

SegmentedDeflater::SegmentedDeflater(CompressLevel setting, size_t segmentSize)
    : setting_(setting), segmentSize_(segmentSize) {}

SegmentedDeflater::~SegmentedDeflater() {
  StopHelper();
}

void SegmentedDeflater::StopHelper() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (helper_.joinable()) helper_.join();
}

void SegmentedDeflater::Compress(Part& part, Stream& stream) {
  const std::string_view text = std::string_view(part.text).substr(part.from);
  part.length = text.size();
  part.adler = libdeflate_adler32(1, text.data(), text.size());
  try {
    part.ok = stream.Deflate(text, false, part.out);
    Recycle(std::move(part.text));
  } catch (...) {
    part.ok = false;  // no memory: the body fails as a whole (nothing crosses the thread)
  }
  part.text = std::string();
}

void SegmentedDeflater::Recycle(std::string&& text) {
  text.clear();
  std::lock_guard lock(mutex_);
  if (spares_.size() < kMaxSpares) spares_.push_back(std::move(text));
}

std::string SegmentedDeflater::SpareBuffer() {
  std::lock_guard lock(mutex_);
  if (spares_.empty()) return {};
  std::string spare = std::move(spares_.back());
  spares_.pop_back();
  return spare;
}

void SegmentedDeflater::Work() {
  std::unique_ptr<Stream> stream;
  try {
    stream = std::make_unique<Stream>(coding_, fast_);
  } catch (...) {
    return;  // the writer compresses what waits, as when the helper is behind
  }
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopped, nothing left
    Part* part = waiting_.front();
    waiting_.pop_front();
    ++busy_;
    lock.unlock();
    Compress(*part, *stream);
    lock.lock();
    --busy_;
    idle_.notify_all();
  }
}

void SegmentedDeflater::Add(std::string&& text, size_t from) {
  auto owned = std::make_unique<Part>();
  Part& part = *owned;
  part.text = std::move(text);
  part.from = from;
  textSize_ += part.text.size() - std::min(from, part.text.size());
  if (!codingChosen_) {
    coding_ = ChooseCoding(std::string_view(part.text).substr(from), setting_);
    codingChosen_ = true;
    fast_ = setting_.IsAuto() && coding_.level == kAutoLevel;
    coding_.fast = fast_;
    ownStream_ = std::make_unique<Stream>(coding_, fast_);
    try {
      helper_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      // No thread: the writer compresses every segment itself.
    }
  }
  parts_.push_back(std::move(owned));
  bool mine = !helper_.joinable();
  if (!mine) {
    std::lock_guard lock(mutex_);
    // The helper is behind: this segment, still in the caches, is compressed here.
    mine = waiting_.size() >= kMaxWaiting;
    if (!mine) waiting_.push_back(&part);
  }
  if (mine) {
    Compress(part, *ownStream_);
  } else {
    wake_.notify_one();
  }
}

std::string SegmentedDeflater::Finish(std::string_view head, std::string_view last) {
  if (!codingChosen_) {
    // No segment: the whole text is one ordinary body.
    std::string whole;
    whole.reserve(head.size() + last.size());
    whole.append(head).append(last);
    return ZlibCompress(whole, setting_);
  }
  // Head and last part here while the helper finishes the segments.
  Part headPart;
  headPart.length = head.size();
  headPart.adler = libdeflate_adler32(1, head.data(), head.size());
  headPart.ok = ownStream_->Deflate(head, false, headPart.out);

  std::string lastOut;
  const bool lastOk = ownStream_->Deflate(last, true, lastOut);
  const uint32_t lastAdler = libdeflate_adler32(1, last.data(), last.size());

  // Segments still waiting are compressed here too; then the helper ends.
  while (true) {
    Part* part = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (!waiting_.empty()) {
        part = waiting_.back();
        waiting_.pop_back();
      }
    }
    if (part == nullptr) break;
    Compress(*part, *ownStream_);
  }
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return busy_ == 0 && waiting_.empty(); });
  }
  StopHelper();

  bool ok = headPart.ok && lastOk;
  size_t size = 2 + headPart.out.size() + lastOut.size() + 4;
  for (const auto& part : parts_) {
    ok = ok && part->ok;
    size += part->out.size();
  }
  if (!ok) return {};
  std::string body;
  body.reserve(size);
  body.append(ZlibHeader(coding_));
  body.append(headPart.out);
  uint32_t adler = headPart.adler;
  for (auto& part : parts_) {
    body.append(part->out);
    adler = static_cast<uint32_t>(
        adler32_combine(adler, part->adler, static_cast<z_off_t>(part->length)));
    std::string().swap(part->out);
  }
  body.append(lastOut);
  adler =
      static_cast<uint32_t>(adler32_combine(adler, lastAdler, static_cast<z_off_t>(last.size())));
  for (const int shift : {24, 16, 8, 0}) body.push_back(static_cast<char>((adler >> shift) & 0xFF));
  return body;
}

}  // namespace scr
