/*
 * Turns a zero-based column number into bijective base-26 letters, treating negatives as 0, so 27
 * gives "AB".
 */
#include "workbench/reports/ColumnLetters.h"

#include <algorithm>

namespace scr {

std::string ColumnLetters(int column) {
  std::string letters;
  for (int n = std::max(column, 0) + 1; n > 0; n = (n - 1) / 26)
    letters += char('A' + (n - 1) % 26);
  std::reverse(letters.begin(), letters.end());
  return letters;
}

}  // namespace scr
