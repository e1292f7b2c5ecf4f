#pragma once
// Spreadsheet column names from zero-based column numbers: 0 "A", 25 "Z", 26 "AA",
// 16383 "XFD" (the last column a workbook has).
#include <string>

namespace scr {

std::string ColumnLetters(int column);

}  // namespace scr
