#pragma once
// JSON string literals for the programs' JSON output.
#include <string>
#include <string_view>

namespace scr {

// A JSON string literal of UTF-8 text, quotes included: quote, backslash and
// control characters escaped, bytes that are not valid UTF-8 replaced by U+FFFD.
std::string JsonQuote(std::string_view text);

}  // namespace scr
