#pragma once
// Small text helpers shared by every layer. Letter case is ASCII only: names,
// keywords and section names of this system compare without case, other bytes
// (GB18030 or UTF-8 sequences) compare exactly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scr {

char UpperAscii(char c);
char LowerAscii(char c);
std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);

// Removes blanks and control characters (bytes 0x00 to 0x20) at both ends.
std::string_view TrimView(std::string_view text);
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string_view TrimLeftView(std::string_view text);
std::string TrimRight(std::string_view text);

bool IEquals(std::string_view a, std::string_view b);
bool IStartsWith(std::string_view text, std::string_view prefix);
bool IEndsWith(std::string_view text, std::string_view suffix);
// Position of needle in text ignoring case, npos when absent.
size_t IFind(std::string_view text, std::string_view needle, size_t from = 0);
bool IContains(std::string_view text, std::string_view needle);
// Three-way comparison without case: <0, 0, >0.
int ICompare(std::string_view a, std::string_view b);

// Ordering for maps and sets keyed by names that ignore case.
struct ILess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return ICompare(a, b) < 0; }
};

// Non-empty and only the digits 0 to 9 (no sign, no blanks).
bool IsAllDigits(std::string_view text);
// A decimal signed 32-bit integer: optional "+" or "-", then at least one digit,
// nothing else; out of range or malformed gives nothing.
std::optional<int32_t> ParseInt32(std::string_view text);
std::optional<int64_t> ParseInt64(std::string_view text);

// Pieces between the separator; an empty separator gives the whole text.
// "a,,b" split on "," is {"a", "", "b"}; "" is {""}.
std::vector<std::string> Split(std::string_view text, std::string_view separator);
std::string Join(const std::vector<std::string>& pieces, std::string_view separator);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// Joins two pieces of a path with exactly one "/" between them; an empty piece
// gives the other one unchanged.
std::string JoinPath(std::string_view base, std::string_view name);
// The same text ending in "/" (unchanged when empty or already ending in one).
std::string WithTrailingSlash(std::string_view path);

}  // namespace scr
