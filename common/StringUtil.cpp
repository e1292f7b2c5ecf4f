/*
 * Byte-string helpers: ASCII case mapping, trimming, case-blind comparison and search, strict
 * integer parsing, and split, join and replace. The case-blind functions all rest on ICompare,
 * which lowers each byte with LowerAscii, so bytes from 0x80 up compare exactly. ParseInt32 and
 * ParseInt64 share ParseSigned, which checks the text's shape before std::from_chars reads the
 * number.
 */
#include "common/StringUtil.h"

#include <algorithm>
#include <charconv>

namespace scr {
namespace {

// Every byte up to 0x20, NUL and control characters included, counts as blank; bytes from 0x80 up
// never do.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}

template <typename T>
std::optional<T> ParseSigned(std::string_view text) {
  // std::from_chars rejects a leading "+", so it is removed here; "+-5" then fails the digit check
  // because negative is only set without a plus.
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  const bool negative = !plus && text.front() == '-';
  // Checking the shape first rejects blanks, a lone "-" and "--1", so from_chars fails only on
  // overflow: "2147483648" gives nothing for int32.
  if (!IsAllDigits(negative ? text.substr(1) : text)) return std::nullopt;
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

std::string_view TrimView(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Trim(std::string_view text) {
  return std::string(TrimView(text));
}

std::string TrimLeft(std::string_view text) {
  return std::string(TrimLeftView(text));
}

std::string_view TrimLeftView(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string TrimRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

int ICompare(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(LowerAscii(a[i]));
    const auto cb = static_cast<unsigned char>(LowerAscii(b[i]));
    // Lowered bytes compare as unsigned, so any byte from 0x80 up sorts after all ASCII.
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter sorts first: "ab" before "abc".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool IEquals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ICompare(a, b) == 0;
}

bool IStartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && IEquals(text.substr(0, prefix.size()), prefix);
}

bool IEndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && IEquals(text.substr(text.size() - suffix.size()), suffix);
}

size_t IFind(std::string_view text, std::string_view needle, size_t from) {
  if (from > text.size()) return std::string_view::npos;
  // An empty needle matches at from itself, even when from equals text.size().
  if (needle.empty()) return from;
  for (size_t i = from; i + needle.size() <= text.size(); ++i)
    if (IEquals(text.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

bool IContains(std::string_view text, std::string_view needle) {
  return IFind(text, needle) != std::string_view::npos;
}

bool IsAllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int32_t> ParseInt32(std::string_view text) {
  return ParseSigned<int32_t>(text);
}

std::optional<int64_t> ParseInt64(std::string_view text) {
  return ParseSigned<int64_t>(text);
}

std::vector<std::string> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  size_t start = 0;
  for (;;) {
    // The search resumes after each separator, so matches never overlap: "aaa" split on "aa" gives
    // {"", "a"}.
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) break;
    pieces.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

std::string Join(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out.append(separator);
    out.append(pieces[i]);
  }
  return out;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty pattern would match at every position without advancing, so the text is returned
  // unchanged.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(from, start);
    if (at == std::string_view::npos) break;
    out.append(text.substr(start, at - start)).append(to);
    start = at + from.size();
  }
  out.append(text.substr(start));
  return out;
}

std::string JoinPath(std::string_view base, std::string_view name) {
  // Only the name's leading slashes are stripped: "a/" and "/b" give "a/b", and a name of slashes
  // alone gives "a/".
  if (base.empty()) return std::string(name);
  if (name.empty()) return std::string(base);
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  return WithTrailingSlash(base) + std::string(name);
}

std::string WithTrailingSlash(std::string_view path) {
  std::string out(path);
  if (!out.empty() && out.back() != '/') out.push_back('/');
  return out;
}

}  // namespace scr
