#pragma once
// Walks SQL text as the databases read it, so that callers know whether a
// position is code, inside a string literal, a quoted identifier or a comment:
//   'text' with '' inside; E'text' (any case) where a backslash escapes the next
//   character; "identifier" with "" inside; -- to the end of the line;
//   /* comments */, nested; $$body$$ and $tag$body$tag$.
// An apostrophe inside a comment, identifier or dollar body opens nothing.
#include <cstddef>
#include <string>
#include <string_view>

namespace scr {

class SqlQuoteTracker {
 public:
  enum class Region {
    kCode,
    kLiteral,        // '...'
    kEscapeLiteral,  // E'...'
    kIdentifier,     // "..."
    kLineComment,
    kBlockComment,
    kDollarBody,
  };

  explicit SqlQuoteTracker(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  size_t Position() const { return pos_; }
  // The region the next unit of text is read in. The opening quote of a literal
  // is read in code, its closing quote in the literal.
  Region Current() const { return region_; }
  bool InStringLiteral() const {
    return region_ == Region::kLiteral || region_ == Region::kEscapeLiteral;
  }
  // Reads the next unit (a character, a doubled quote, an escape pair, a comment
  // mark or a dollar tag) and returns its length.
  size_t Advance();
  // Moves over n characters without reading them (text put in by the caller's
  // own rules, such as a placeholder).
  void Skip(size_t n) { pos_ += n; }

 private:
  bool StartsWith(std::string_view s) const { return text_.substr(pos_).starts_with(s); }
  size_t AdvanceCode();
  // Length of a dollar tag ($$ or $name$) at the position, 0 when there is none.
  size_t DollarTagAt(size_t at) const;

  std::string_view text_;
  size_t pos_ = 0;
  Region region_ = Region::kCode;
  int commentDepth_ = 0;
  std::string dollarTag_;
};

}  // namespace scr
