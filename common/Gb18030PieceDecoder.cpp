#include "common/Gb18030PieceDecoder.h"

#include <algorithm>

#include "common/TextCodec.h"

namespace scr {
namespace {

bool High(char c) {
  return (static_cast<unsigned char>(c) & 0x80) != 0;
}

// Bytes that are never part of a multi-byte character: a second byte is 0x40 or
// above, the second and fourth bytes of a four-byte character are digits, and the
// other bytes are 0x81 or above.
bool AlwaysSingle(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x30 || (b > 0x39 && b < 0x40);
}

}  // namespace

size_t Gb18030PieceDecoder::CompletePrefix(std::string_view text) {
  // Characters are counted from the last byte that surely stands alone (markup is
  // full of them), so only the end of the text is walked.
  size_t i = text.size();
  while (i > 0 && !AlwaysSingle(text[i - 1])) --i;
  while (i < text.size()) {
    if (!High(text[i])) {
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return i;
    const size_t length = text[i + 1] >= '0' && text[i + 1] <= '9' ? 4 : 2;
    if (i + length > text.size()) return i;
    i += length;
  }
  return text.size();
}

void Gb18030PieceDecoder::Feed(std::string_view gb) {
  if (!held_.empty()) {
    // Complete the held character with the first bytes of this piece.
    const size_t take = std::min(gb.size(), size_t{4} - held_.size());
    held_.append(gb.substr(0, take));
    const size_t complete = CompletePrefix(held_);
    // Four bytes always finish a character: short of that, gb went wholly into held_.
    if (complete == 0) return;
    gb.remove_prefix(complete - (held_.size() - take));
    held_.resize(complete);
    Convert(held_);
    held_.clear();
  }
  const size_t complete = CompletePrefix(gb);
  Convert(gb.substr(0, complete));
  held_.assign(gb.substr(complete));
}

void Gb18030PieceDecoder::Finish() {
  if (!held_.empty()) Convert(held_);
  held_.clear();
}

void Gb18030PieceDecoder::Convert(std::string_view gb) {
  if (gb.empty()) return;
  if (IsAscii(gb)) {
    sink_(gb);
  } else {
    sink_(Gb18030ToUtf8(gb));
  }
}

}  // namespace scr
