#include "protocol/StreamInflater.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

namespace scr {
namespace {

// Text is handed on in stretches of this size: large enough that the sink's cost
// per call does not count, small enough to stay in the cache.
constexpr size_t kOutBlock = size_t{256} << 10;
// zlib counts in 32-bit units.
constexpr size_t kMaxIn = size_t{1} << 30;

}  // namespace

struct StreamInflater::Stream {
  z_stream zs{};
  bool open = false;
  std::unique_ptr<char[]> out = std::make_unique_for_overwrite<char[]>(kOutBlock);
  ~Stream() {
    if (open) inflateEnd(&zs);
  }
};

StreamInflater::StreamInflater(TextSink sink, size_t limit)
    : stream_(std::make_unique<Stream>()), sink_(std::move(sink)), limit_(limit) {
  stream_->open = inflateInit(&stream_->zs) == Z_OK;
  failed_ = !stream_->open;
}

StreamInflater::~StreamInflater() = default;

bool StreamInflater::Feed(std::string_view piece) {
  if (failed_) return false;
  z_stream& zs = stream_->zs;
  while (!piece.empty() && !ended_) {
    const size_t inChunk = std::min(piece.size(), kMaxIn);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    zs.avail_in = static_cast<uInt>(inChunk);
    // Inflate until this input is used up and zlib has nothing more to give for it.
    do {
      zs.next_out = reinterpret_cast<Bytef*>(stream_->out.get());
      zs.avail_out = static_cast<uInt>(kOutBlock);
      const int rc = inflate(&zs, Z_NO_FLUSH);
      const size_t got = kOutBlock - zs.avail_out;
      if (rc == Z_STREAM_END) {
        ended_ = true;
      } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && got == 0)) {
        failed_ = true;
        return false;
      }
      if (got > 0) {
        if (got > limit_ - produced_) {
          failed_ = true;
          return false;
        }
        produced_ += got;
        sink_(std::string_view(stream_->out.get(), got));
      }
    } while (!ended_ && zs.avail_out == 0);
    piece.remove_prefix(inChunk - zs.avail_in);
    if (zs.avail_in > 0 && !ended_) break;  // cannot happen: zlib takes all it is given
  }
  return true;
}

}  // namespace scr
