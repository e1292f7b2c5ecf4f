#pragma once
// Small rules about SQL text that every client program shares.
#include <string_view>

namespace scr {

// The text without comments (-- to the line end, /* ... */) and blanks in front of
// its first word; empty when nothing but those is there.
std::string_view SkipLeadingComments(std::string_view text);

}  // namespace scr
