#include "protocol/StreamInflater.h"

#include <libdeflate.h>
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
constexpr size_t kHeaderSize = 2;
constexpr size_t kTrailerSize = 4;

// The two header bytes of a zlib stream (RFC 1950): deflate, a window of at most
// 32 KiB, no preset dictionary, and the check bits.
bool ValidHeader(const std::string& header) {
  const auto cmf = static_cast<unsigned char>(header[0]);
  const auto flg = static_cast<unsigned char>(header[1]);
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (flg & 0x20) == 0 && (cmf * 256 + flg) % 31 == 0;
}

}  // namespace

// The zlib wrapper is read here and the deflate data in between is inflated raw:
// the Adler-32 of the text is summed with libdeflate's, several times faster than
// zlib's own.
struct StreamInflater::Stream {
  z_stream zs{};
  bool open = false;
  std::unique_ptr<char[]> out = std::make_unique_for_overwrite<char[]>(kOutBlock);
  std::string header;
  std::string trailer;
  uint32_t adler = 1;
  ~Stream() {
    if (open) inflateEnd(&zs);
  }
};

StreamInflater::StreamInflater(TextSink sink, size_t limit)
    : stream_(std::make_unique<Stream>()), sink_(std::move(sink)), limit_(limit) {
  stream_->open = inflateInit2(&stream_->zs, -MAX_WBITS) == Z_OK;
  failed_ = !stream_->open;
}

StreamInflater::~StreamInflater() = default;

bool StreamInflater::Finish() const {
  return ended_ && !failed_ && stream_->trailer.size() == kTrailerSize;
}

bool StreamInflater::Feed(std::string_view piece) {
  if (failed_) return false;
  Stream& s = *stream_;
  if (s.header.size() < kHeaderSize) {
    const size_t take = std::min(piece.size(), kHeaderSize - s.header.size());
    s.header.append(piece.substr(0, take));
    piece.remove_prefix(take);
    if (s.header.size() < kHeaderSize) return true;
    if (!ValidHeader(s.header)) return Fail();
  }
  while (!piece.empty() && !ended_) {
    const size_t used = Inflate(piece.substr(0, kMaxIn));
    if (failed_) return false;
    piece.remove_prefix(used);
  }
  if (ended_ && s.trailer.size() < kTrailerSize) {
    // Bytes after the trailer are ignored.
    s.trailer.append(piece.substr(0, kTrailerSize - s.trailer.size()));
    if (s.trailer.size() == kTrailerSize) {
      const auto byte = [&](size_t i) {
        return uint32_t{static_cast<unsigned char>(s.trailer[i])};
      };
      const uint32_t expected = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
      if (expected != s.adler) return Fail();
    }
  }
  return true;
}

size_t StreamInflater::Inflate(std::string_view input) {
  Stream& s = *stream_;
  z_stream& zs = s.zs;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  zs.avail_in = static_cast<uInt>(input.size());
  // Inflate until this input is used up and zlib has nothing more to give for it.
  do {
    zs.next_out = reinterpret_cast<Bytef*>(s.out.get());
    zs.avail_out = static_cast<uInt>(kOutBlock);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const size_t got = kOutBlock - zs.avail_out;
    if (rc == Z_STREAM_END) {
      ended_ = true;
    } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && got == 0)) {
      Fail();
      return 0;
    }
    if (got > 0) {
      if (got > limit_ - produced_) {
        Fail();
        return 0;
      }
      produced_ += got;
      s.adler = libdeflate_adler32(s.adler, s.out.get(), got);
      sink_(std::string_view(s.out.get(), got));
    }
  } while (!ended_ && zs.avail_out == 0);
  return input.size() - zs.avail_in;
}

bool StreamInflater::Fail() {
  failed_ = true;
  return false;
}

}  // namespace scr
