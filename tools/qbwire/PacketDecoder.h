#pragma once
// Splits a captured byte stream (either direction) into packets: length line,
// body, trailer line, each line ending with 0x0F 0x0F. Bytes may be fed in pieces
// of any size; a packet is handed out once its trailer line is complete.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/ZlibCodec.h"

namespace scr::qbwire {

struct WirePacket {
  enum class TrailerKind { kClientWord, kChecksum, kBad };

  size_t offset = 0;                    // stream offset of the length line
  std::vector<std::string> strayLines;  // non-empty lines dropped before it
  size_t length = 0;                    // body length
  std::string body;                     // the compressed bytes
  int32_t byteSum = 0;                  // of the body
  std::string trailer;                  // the trailer line as it came
  TrailerKind trailerKind = TrailerKind::kBad;
  bool trailerOk = false;  // "success" in any case, or the right sum
  bool inflated = false;
  std::string text;  // the package text, UTF-8
  std::string inflateError;

  bool Ok() const { return strayLines.empty() && trailerOk && inflated; }
};

class PacketDecoder {
 public:
  explicit PacketDecoder(size_t inflateLimit = kDefaultInflateLimit) : limit_(inflateLimit) {}

  // Appends bytes; complete packets are appended to out.
  void Feed(std::string_view bytes, std::vector<WirePacket>& out);
  // At the end of the stream: a description of what is left unfinished, "" if
  // nothing is.
  std::string Finish() const;

 private:
  enum class State { kLength, kBody, kTrailer };
  // The next line from pos_, without its terminator; false when incomplete.
  bool TakeLine(std::string& line);
  void Complete(std::vector<WirePacket>& out);

  size_t limit_;
  std::string buffer_;
  size_t pos_ = 0;       // first unread byte of buffer_
  size_t consumed_ = 0;  // stream offset of buffer_[0]
  State state_ = State::kLength;
  WirePacket current_;
};

}  // namespace scr::qbwire
