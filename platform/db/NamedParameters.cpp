/*
 * Scans SQL text byte by byte, copying quoted spans, comments and dollar-quoted bodies untouched,
 * and hands each ':name' it finds to a callback that writes the replacement placeholder.
 * RewriteNamedParameters uses that scan to build the placeholder text, the list of distinct names
 * and, per placeholder, which name it stands for. MatchParameters then maps each distinct name to
 * a position in the caller's parameter list. Names compare without regard to ASCII case, so ':Id'
 * and ':ID' share one entry.
 */
#include "platform/db/NamedParameters.h"

namespace scr {

namespace {

// Every byte from 0x80 up counts as a letter, so each byte of a multi-byte UTF-8 name is taken
// into the name.
bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}
bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9');
}

// Only ASCII letters fold; all other bytes must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Length of the quoted or commented span starting at i, or 0 when none starts there.
size_t SkipSpan(std::string_view sql, size_t i) {
  const char c = sql[i];
  const size_t n = sql.size();
  // Returns the span length through the closing character; an unclosed quote runs to the end of
  // the text, so the rest of the statement is copied unchanged. For 'it''s' the doubled quote is
  // stepped over two at a time and the span is 7.
  auto closeAt = [&](char close) {
    size_t j = i + 1;
    while (j < n) {
      if (sql[j] == close) {
        // A doubled quote inside stays inside.
        if (close != ']' && j + 1 < n && sql[j + 1] == close) {
          j += 2;
          continue;
        }
        return j + 1 - i;
      }
      ++j;
    }
    return n - i;
  };
  if (c == '\'' || c == '"') return closeAt(c);
  // Brackets have no doubling: the first ']' ends the span.
  if (c == '[') return closeAt(']');
  // A line comment stops before the newline, so the newline is then copied as an ordinary
  // character.
  if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
    const size_t end = sql.find('\n', i);
    return (end == std::string_view::npos ? n : end) - i;
  }
  if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
    const size_t end = sql.find("*/", i + 2);
    return (end == std::string_view::npos ? n : end + 2) - i;
  }
  if (c == '$') {
    // Dollar quoting: $$...$$ or $tag$...$tag$ (tag: name characters, not starting
    // with a digit, so that $1 placeholders are not taken for one).
    size_t j = i + 1;
    while (j < n && IsNameChar(static_cast<unsigned char>(sql[j])) && sql[j] != '$') ++j;
    // The tag is accepted when it is empty ($$) or does not begin with a digit. For "$1 " no '$'
    // follows the digits, and for "$1$" the digit test fails, so both return 0 and stay ordinary
    // text.
    if (j < n && sql[j] == '$' && (j == i + 1 || !(sql[i + 1] >= '0' && sql[i + 1] <= '9'))) {
      const std::string_view tag = sql.substr(i, j + 1 - i);
      // The closing tag is searched after the opening one; when there is none, the span runs to
      // the end.
      const size_t end = sql.find(tag, j + 1);
      return (end == std::string_view::npos ? n : end + tag.size()) - i;
    }
  }
  return 0;
}

template <typename OnName>
std::string Scan(std::string_view sql, OnName&& onName) {
  std::string out;
  out.reserve(sql.size() + 16);
  size_t i = 0;
  const size_t n = sql.size();
  while (i < n) {
    // Spans are tried first, so a ':' inside a string or a comment is never taken for a parameter.
    const size_t span = SkipSpan(sql, i);
    if (span > 0) {
      out.append(sql.substr(i, span));
      i += span;
      continue;
    }
    const char c = sql[i];
    if (c == ':') {
      if (i + 1 < n && sql[i + 1] == ':') {  // a cast: copy both colons
        out.append("::");
        i += 2;
        continue;
      }
      // A ':' right after a name character, as in 'x:y' or '10:20', is copied as text rather than
      // read as a parameter.
      const bool afterName = i > 0 && IsNameChar(static_cast<unsigned char>(sql[i - 1]));
      if (!afterName && i + 1 < n && IsNameStart(static_cast<unsigned char>(sql[i + 1]))) {
        size_t j = i + 1;
        while (j < n && IsNameChar(static_cast<unsigned char>(sql[j]))) ++j;
        // The callback gets the name without its colon and appends the placeholder itself; i then
        // moves past the name.
        onName(sql.substr(i + 1, j - i - 1), out);
        i = j;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

// Linear search ignoring case; a new name is appended, so indexes follow the order of first
// occurrence.
size_t IndexOfName(std::vector<std::string>& names, std::string_view name) {
  for (size_t k = 0; k < names.size(); ++k) {
    if (EqualNoCase(names[k], name)) return k;
  }
  names.emplace_back(name);
  return names.size() - 1;
}

}  // namespace

NamedStatement RewriteNamedParameters(std::string_view sql, PlaceholderStyle style) {
  NamedStatement result;
  result.text = Scan(sql, [&](std::string_view name, std::string& out) {
    const size_t index = IndexOfName(result.names, name);
    result.occurrences.push_back(index);
    // With kQuestion each occurrence writes its own '?', which is why occurrences keeps one entry
    // per placeholder; the numbered styles reuse the name's number, so ':a, :b, :a' becomes '$1,
    // $2, $1'.
    switch (style) {
      case PlaceholderStyle::kQuestion:
        out += '?';
        break;
      case PlaceholderStyle::kNumberedQuestion:
        out += '?';
        out += std::to_string(index + 1);
        break;
      case PlaceholderStyle::kDollar:
        out += '$';
        out += std::to_string(index + 1);
        break;
    }
  });
  return result;
}

std::vector<std::string> StatementParameterNames(std::string_view sql) {
  return RewriteNamedParameters(sql, PlaceholderStyle::kQuestion).names;
}

bool MatchParameters(const std::vector<std::string>& names, const DbParams& params,
                     std::vector<size_t>& indexes, std::string& missing) {
  indexes.clear();
  indexes.reserve(names.size());
  for (const std::string& name : names) {
    // params.size() marks "not found"; the loop breaks at the first match.
    size_t found = params.size();
    for (size_t k = 0; k < params.size(); ++k) {
      if (EqualNoCase(params[k].name, name)) {
        found = k;
        break;
      }
    }
    // The first unmatched name stops the match, and indexes then holds entries only for the names
    // before it.
    if (found == params.size()) {
      missing = name;
      return false;
    }
    indexes.push_back(found);
  }
  return true;
}

}  // namespace scr
