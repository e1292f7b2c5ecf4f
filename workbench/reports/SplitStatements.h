#pragma once
// Splits a script into the statements that are sent one by one: lines whose
// trimmed text starts with "--" are dropped; a line whose trimmed text is "go"
// (any case), alone or followed by a blank or ";", ends a statement; other lines
// are joined with line breaks. Statements that hold nothing but blanks are left
// out.
#include <string>
#include <string_view>
#include <vector>

namespace scr {

std::vector<std::string> SplitStatements(std::string_view text);

}  // namespace scr
