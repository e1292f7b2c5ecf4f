#pragma once
// Decoding UTF-8 one code point at a time.
#include <cstddef>
#include <string_view>

namespace scr {

// Length in bytes of the UTF-8 sequence at text[pos] (1 for an invalid byte), and
// its code point (U+FFFD when invalid).
size_t DecodeUtf8(std::string_view text, size_t pos, char32_t& cp);

}  // namespace scr
