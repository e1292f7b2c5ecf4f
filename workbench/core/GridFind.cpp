/*
 * Searches the grid's cells in reading order, row by row over the shown columns, starting just
 * after a given cell and wrapping once through all cells, with ASCII letters compared without case
 * on UTF-8 bytes.
 */
#include "workbench/core/GridFind.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

char Fold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// UTF-8 keeps every byte of a non-ASCII character above 0x7F, so folding ASCII
// letters byte by byte never splits or joins characters.
bool Contains(std::string_view text, const std::string& folded) {
  return std::search(text.begin(), text.end(), folded.begin(), folded.end(),
                     [](char a, char b) { return Fold(a) == b; }) != text.end();
}

}  // namespace

std::optional<TGridCell> FindInGrid(const scr::ResultTable& table,
                                    const std::vector<uint32_t>& order,
                                    const std::vector<int>& columns, TGridCell after,
                                    const QString& wanted, const std::atomic<bool>* stop) {
  std::string folded = wanted.toUtf8().toStdString();
  std::transform(folded.begin(), folded.end(), folded.begin(), Fold);
  const size_t rows = table.RowCount();
  const size_t width = columns.size();
  // An empty search text, an empty table or no searched columns give no match.
  if (folded.empty() || rows == 0 || width == 0) return std::nullopt;
  const size_t total = rows * width;
  size_t start = 0;
  if (after.row >= 0) {
    const auto at = std::find(columns.begin(), columns.end(), after.column);
    const size_t index =
        at == columns.end() ? width - 1 : static_cast<size_t>(at - columns.begin());
    // Example: 3 rows, 2 columns, after at row 1 in the second column: start = (1·2 + 1 + 1) % 6 =
    // 4, row 2's first column; after the very last cell start wraps to 0.
    start = (static_cast<size_t>(after.row) * width + index + 1) % total;
  }
  for (size_t k = 0; k < total; ++k) {
    // stop is read only every 4096 cells, when the low twelve bits of k are zero.
    if (stop && (k & 0xFFF) == 0 && *stop) return std::nullopt;
    const size_t position = (start + k) % total;
    const size_t row = position / width;
    const int column = columns[position % width];
    const size_t tableRow = order.empty() ? row : order[row];
    if (table.IsNull(tableRow, static_cast<size_t>(column))) continue;
    if (Contains(table.Text(tableRow, static_cast<size_t>(column)), folded))
      return TGridCell{static_cast<int>(row), column};
  }
  return std::nullopt;
}
