/*
 * Strips blanks and leading SQL comments by trimming again after each comment until a word starts.
 */
#include "client/SqlText.h"

#include "common/StringUtil.h"

namespace scr {

std::string_view SkipLeadingComments(std::string_view text) {
  for (;;) {
    text = TrimView(text);
    if (text.starts_with("--")) {
      const size_t end = text.find('\n');
      // A line comment without a newline, or an unclosed block comment, consumes the rest and
      // leaves empty text.
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    } else if (text.starts_with("/*")) {
      const size_t end = text.find("*/", 2);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
    } else {
      return text;
    }
  }
}

}  // namespace scr
