#pragma once
// Terminal column widths of UTF-8 text: East Asian wide and full-width characters
// take two columns, combining marks none, everything else one. A byte that does not
// start a valid sequence counts as one column, so broken text still lines up.
#include <cstddef>
#include <string_view>

namespace scr::qbsql {

// Columns taken by one code point.
int CodePointWidth(char32_t cp);
// Columns taken by the text.
size_t DisplayWidth(std::string_view utf8);

}  // namespace scr::qbsql
