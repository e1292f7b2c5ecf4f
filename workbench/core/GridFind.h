#pragma once
// Finding a text in a result grid (Ctrl+F): the first cell after a position, in
// the grid's row order and over the columns it shows, whose text contains the
// wanted one, Latin letters compared without case; the search wraps around once.
// It reads every row, so it runs off the window's thread; stop ends it early.
#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "client/ResultTable.h"

struct TGridCell {
  int row = -1;  // grid row; -1: before the first
  int column = -1;
  bool operator==(const TGridCell&) const = default;
};

// order: table row of each grid row (empty: the table's order); columns: the
// table columns searched, in display order.
std::optional<TGridCell> FindInGrid(const scr::ResultTable& table,
                                    const std::vector<uint32_t>& order,
                                    const std::vector<int>& columns, TGridCell after,
                                    const QString& wanted, const std::atomic<bool>* stop = nullptr);
