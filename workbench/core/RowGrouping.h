#pragma once
// The grid's grouping: rows split by the values of one or more columns (nested in the
// order the columns were chosen), groups in the order the grid's sort gives their
// values (nulls first), rows within a group in the grid's current order. Each group
// carries its row count and the footer figures of its rows. Made in one pass off the
// window's thread; the grid shows its lines.
#include <QString>
#include <atomic>
#include <cstdint>
#include <vector>

#include "client/ResultTable.h"
#include "workbench/core/ColumnSummaries.h"

struct TSortKey;

struct TRowGroup {
  int level = 0;      // 0: the outermost grouping column
  int column = 0;     // the grouping column
  bool null = false;  // the rows' value is null
  QString value;      // the value's text
  size_t rows = 0;
  std::vector<TColumnSummary> summaries;  // per column of the table
};

struct TRowGrouping {
  std::vector<TRowGroup> groups;  // in the order shown
  // The lines shown: a group's header line (-1 - its index into groups) precedes its
  // subgroups or rows; other lines hold the table's row.
  std::vector<int64_t> lines;
};

// gridKeys: the grid's sort keys (empty: the table's order).
// stop, when set, ends the work early with an empty result.
TRowGrouping GroupRows(const scr::ResultTable& table, const std::vector<int>& columns,
                       const std::vector<TSortKey>& gridKeys,
                       const std::atomic<bool>* stop = nullptr);
