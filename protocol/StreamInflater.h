#pragma once
// Inflates one zlib-format stream piece by piece as its bytes arrive, handing each
// stretch of text to a sink the moment it is inflated, so that nobody holds the
// whole body or the whole text. Bytes after the end of the stream are ignored.
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "protocol/ZlibCodec.h"

namespace scr {

class StreamInflater {
 public:
  using TextSink = std::function<void(std::string_view)>;

  // More than limit bytes of text fail the stream (the sink has then seen at most
  // limit of them).
  explicit StreamInflater(TextSink sink, size_t limit = kDefaultInflateLimit);
  ~StreamInflater();
  StreamInflater(const StreamInflater&) = delete;
  StreamInflater& operator=(const StreamInflater&) = delete;

  // Inflates the next piece of the body; false once the stream is damaged or over
  // the limit, and from then on (later pieces are not looked at).
  bool Feed(std::string_view piece);
  // True when the stream reached its proper end with the right Adler-32; false
  // for a damaged, truncated or empty one.
  bool Finish() const;
  bool Failed() const { return failed_; }
  size_t TextSize() const { return produced_; }

 private:
  // Inflates from input until it is used up or the deflate data end; how much
  // of input was used.
  size_t Inflate(std::string_view input);
  bool Fail();

  struct Stream;
  std::unique_ptr<Stream> stream_;
  TextSink sink_;
  size_t limit_;
  size_t produced_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace scr
