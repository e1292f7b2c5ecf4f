#pragma once
// Hexadecimal text of binary values as the protocol carries it: upper-case digits
// out, either case in.
#include <cstddef>
#include <string>
#include <string_view>

namespace scr {

// Appends two upper-case digits per byte.
void AppendHex(std::string& out, std::string_view bytes);
std::string ToHex(std::string_view bytes);

// Decodes pairs of digits onto the end of out, stopping at the first pair that is
// not two hexadecimal digits; returns the number of bytes decoded.
size_t AppendDecodedHex(std::string& out, std::string_view hex);
// The same into out, replacing its content.
size_t DecodeHex(std::string_view hex, std::string& out);
std::string DecodeHex(std::string_view hex);

}  // namespace scr
