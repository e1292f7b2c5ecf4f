#pragma once
// A small result table for tests: columns as given, rows of cells where nullopt is
// a null.
#include <optional>
#include <string>
#include <vector>

#include "client/ResultTable.h"

namespace scr::test {

using Cell = std::optional<std::string>;

inline ResultTable TableOf(const std::vector<ResultColumn>& columns,
                           const std::vector<std::vector<Cell>>& rows) {
  ResultTable table;
  for (const auto& c : columns) table.AddColumn(c);
  for (const auto& row : rows) {
    table.BeginRow();
    for (size_t c = 0; c < row.size(); ++c)
      if (row[c]) table.SetCell(c, *row[c]);
    table.PostRow();
  }
  return table;
}

}  // namespace scr::test
