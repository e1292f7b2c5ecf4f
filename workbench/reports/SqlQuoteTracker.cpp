/*
 * Tracks where SQL text stands, one unit at a time. Advance reads the next unit in the current
 * region and switches region on closing marks, and AdvanceCode recognises the opening marks while
 * in code. The state shared across calls is the position, the region, the block-comment depth and
 * the dollar tag that must close a body.
 */
#include "workbench/reports/SqlQuoteTracker.h"

namespace scr {
namespace {

bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         (static_cast<unsigned char>(c) & 0x80) != 0;
}

bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$';
}

}  // namespace

size_t SqlQuoteTracker::Advance() {
  if (AtEnd()) return 0;
  size_t n = 1;
  const char c = text_[pos_];
  switch (region_) {
    case Region::kCode:
      n = AdvanceCode();
      break;
    case Region::kLiteral:
    case Region::kIdentifier: {
      const char quote = region_ == Region::kLiteral ? '\'' : '"';
      if (c == quote) {
        // A doubled quote stays inside the literal and is read as one unit of 2, as in 'it''s'.
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == quote)
          n = 2;
        else
          region_ = Region::kCode;
      }
      break;
    }
    case Region::kEscapeLiteral:
      // A backslash takes the next character with it, so the quote in E'a\'b' does not close the
      // literal.
      if (c == '\\' && pos_ + 1 < text_.size())
        n = 2;
      else if (c == '\'' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'')
        n = 2;
      else if (c == '\'')
        region_ = Region::kCode;
      break;
    case Region::kLineComment:
      if (c == '\n') region_ = Region::kCode;
      break;
    case Region::kBlockComment:
      if (StartsWith("/*")) {
        ++commentDepth_;
        n = 2;
      } else if (StartsWith("*/")) {
        n = 2;
        if (--commentDepth_ == 0) region_ = Region::kCode;
      }
      break;
    case Region::kDollarBody:
      if (StartsWith(dollarTag_)) {
        n = dollarTag_.size();
        region_ = Region::kCode;
      }
      break;
  }
  pos_ += n;
  return n;
}

size_t SqlQuoteTracker::AdvanceCode() {
  const char c = text_[pos_];
  // afterName keeps an e or $ inside a word from opening anything: in some'x' the e is read as
  // code and the quote then opens a plain literal.
  const bool afterName = pos_ > 0 && IsNameChar(text_[pos_ - 1]);
  if (c == '\'') {
    region_ = Region::kLiteral;
    return 1;
  }
  if ((c == 'E' || c == 'e') && !afterName && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
    region_ = Region::kEscapeLiteral;
    return 2;
  }
  if (c == '"') {
    region_ = Region::kIdentifier;
    return 1;
  }
  if (StartsWith("--")) {
    region_ = Region::kLineComment;
    return 2;
  }
  if (StartsWith("/*")) {
    region_ = Region::kBlockComment;
    commentDepth_ = 1;
    return 2;
  }
  if (c == '$' && !afterName) {
    if (const size_t tag = DollarTagAt(pos_)) {
      dollarTag_ = std::string(text_.substr(pos_, tag));
      region_ = Region::kDollarBody;
      return tag;
    }
  }
  return 1;
}

size_t SqlQuoteTracker::DollarTagAt(size_t at) const {
  size_t i = at + 1;
  if (i < text_.size() && IsNameStart(text_[i]))
    while (i < text_.size() && IsNameChar(text_[i]) && text_[i] != '$') ++i;
  // For "$tag$x", i moves over t, a and g to the $ at offset 4, giving a length of 5. "$$" gives
  // 2, and "$1" gives 0 because a digit cannot start a tag.
  return i < text_.size() && text_[i] == '$' ? i + 1 - at : 0;
}

}  // namespace scr
