/*
 * Splits a byte stream into framed packets with a three-state machine. The states are the length
 * line, a body of exactly that many bytes, and the trailer line. The machine can stop at any state
 * when bytes run out and resume on the next Feed. current_ collects one packet until Complete
 * checks its trailer, inflates its body and pushes it out. buffer_ keeps only what follows the
 * last finished packet, and consumed_ keeps offsets relative to the whole stream. Finish describes
 * any part left at the end.
 */
#include "tools/qbwire/PacketDecoder.h"

#include "common/StringUtil.h"
#include "common/TextCodec.h"
#include "platform/TcpSocket.h"

namespace scr::qbwire {

bool PacketDecoder::TakeLine(std::string& line) {
  const size_t end = buffer_.find(kLineEnd, pos_);
  if (end == std::string::npos) return false;
  line.assign(buffer_, pos_, end - pos_);
  // pos_ moves past the two-byte terminator, so the next line starts right after it.
  pos_ = end + kLineEnd.size();
  return true;
}

void PacketDecoder::Feed(std::string_view bytes, std::vector<WirePacket>& out) {
  buffer_.append(bytes);
  for (;;) {
    if (state_ == State::kLength) {
      const size_t lineStart = pos_;
      std::string line;
      if (!TakeLine(line)) break;
      const std::string_view trimmed = TrimView(line);
      // Blank lines between packets are skipped silently. Any other non-number line is kept as a
      // stray line of the next packet and makes that packet fail Ok.
      if (trimmed.empty()) continue;
      const auto length = IsAllDigits(trimmed) ? ParseInt32(trimmed) : std::nullopt;
      if (!length) {
        current_.strayLines.push_back(line);
        continue;
      }
      // The offset is the length line's start in the whole stream, not in buffer_, which is cut
      // after each packet.
      current_.offset = consumed_ + lineStart;
      current_.length = static_cast<size_t>(*length);
      state_ = State::kBody;
    }
    if (state_ == State::kBody) {
      // Waits for more bytes until the whole body is present. The body may contain terminator
      // bytes, so it is taken by count, not by line.
      if (buffer_.size() - pos_ < current_.length) break;
      current_.body.assign(buffer_, pos_, current_.length);
      pos_ += current_.length;
      state_ = State::kTrailer;
    }
    if (state_ == State::kTrailer) {
      std::string line;
      if (!TakeLine(line)) break;
      // Blank lines between the body and the trailer are skipped.
      if (TrimView(line).empty()) continue;
      current_.trailer = std::move(line);
      Complete(out);
      state_ = State::kLength;
      // Drop what was read so that long captures do not keep every byte.
      buffer_.erase(0, pos_);
      consumed_ += pos_;
      pos_ = 0;
    }
  }
}

void PacketDecoder::Complete(std::vector<WirePacket>& out) {
  WirePacket& p = current_;
  p.byteSum = ByteSum(p.body);
  const std::string_view trailer = TrimView(p.trailer);
  // The match ignores letter case, so "success" counts as the client's word.
  if (IContains(trailer, "SUCCESS")) {
    p.trailerKind = WirePacket::TrailerKind::kClientWord;
    p.trailerOk = true;
  } else if (auto sum = (!trailer.empty() && (trailer.front() == '-' || IsAllDigits(trailer)))
                            ? ParseInt64(trailer)
                            : std::nullopt) {
    p.trailerKind = WirePacket::TrailerKind::kChecksum;
    p.trailerOk = *sum == p.byteSum;
  }
  std::string raw;
  if (ZlibDecompress(p.body, raw, limit_)) {
    p.inflated = true;
    // Pure ASCII text is kept as it is; anything else is taken as GB18030 and converted to UTF-8.
    p.text = IsAscii(raw) ? std::move(raw) : Gb18030ToUtf8(raw);
  } else {
    p.inflateError = p.body.empty() ? "empty body" : "not a zlib stream (or above the size limit)";
  }
  out.push_back(std::move(p));
  // p refers to current_, so this resets it for the next packet after its contents have been moved
  // out.
  p = WirePacket();
}

std::string PacketDecoder::Finish() const {
  const size_t left = buffer_.size() - pos_;
  switch (state_) {
    case State::kLength:
      // Stray lines are reported before leftover bytes. A capture with no leftovers returns "".
      if (!current_.strayLines.empty())
        return std::to_string(current_.strayLines.size()) + " line(s) without a packet";
      return left > 0 ? std::to_string(left) + " byte(s) after the last packet" : "";
    case State::kBody:
      return "body of " + std::to_string(current_.length) + " bytes cut short after " +
             std::to_string(left) + " bytes";
    case State::kTrailer:
      return "trailer line missing";
  }
  return "";
}

}  // namespace scr::qbwire
