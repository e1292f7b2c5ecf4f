#pragma once
// Turns GB18030 text that arrives in pieces into UTF-8 pieces. A multi-byte
// character split between two pieces is held back and converted with the next
// one, so the result is that of converting the whole text at once (Gb18030ToUtf8).
#include <functional>
#include <string>
#include <string_view>

namespace scr {

class Gb18030PieceDecoder {
 public:
  using Sink = std::function<void(std::string_view utf8)>;

  explicit Gb18030PieceDecoder(Sink sink) : sink_(std::move(sink)) {}

  void Feed(std::string_view gb);
  // The text has ended: a character left unfinished is converted as it stands.
  void Finish();

  // The length of the longest prefix of text that ends on a character boundary.
  static size_t CompletePrefix(std::string_view text);

 private:
  void Convert(std::string_view gb);

  Sink sink_;
  // The start of a character whose remaining bytes are still to come.
  std::string held_;
};

}  // namespace scr
