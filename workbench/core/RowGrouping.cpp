#include "workbench/core/RowGrouping.h"

#include "workbench/core/ResultGridModel.h"
#include "workbench/core/RowOrder.h"

namespace {

// Whether two rows hold the same value in column: numbers by value, as the sort
// compares them, other values by their text.
bool SameValue(const scr::ResultTable& table, size_t a, size_t b, size_t column, bool numeric) {
  const bool nullA = table.IsNull(a, column);
  if (nullA != table.IsNull(b, column)) return false;
  if (nullA) return true;
  if (numeric)
    return table.Double(a, column).value_or(0.0) == table.Double(b, column).value_or(0.0);
  return table.Text(a, column) == table.Text(b, column);
}

}  // namespace

TRowGrouping GroupRows(const scr::ResultTable& table, const std::vector<int>& columns,
                       const std::vector<TSortKey>& gridKeys, const std::atomic<bool>* stop) {
  std::vector<size_t> keys;
  for (int c : columns)
    if (c >= 0 && static_cast<size_t>(c) < table.ColumnCount())
      keys.push_back(static_cast<size_t>(c));
  const size_t rows = table.RowCount();
  TRowGrouping result;
  if (keys.empty()) return result;

  // The grouping columns sort first, then the grid's own keys: within a group the
  // rows keep the grid's order.
  std::vector<TSortKey> sortKeys;
  for (size_t c : keys) sortKeys.push_back({static_cast<int>(c), false});
  sortKeys.insert(sortKeys.end(), gridKeys.begin(), gridKeys.end());
  const std::vector<uint32_t> order = SortedRowOrder(table, sortKeys, stop);
  if (order.size() != rows) return {};

  const std::vector<TColumnSummary> empty = EmptySummaries(table);
  std::vector<size_t> open(keys.size());  // the current group of each level
  result.lines.reserve(rows + rows / 8 + 1);
  for (size_t i = 0; i < rows; ++i) {
    if (stop && (i & 0xFFFF) == 0 && *stop) return {};
    const size_t row = order[i];
    // The first level whose value differs from the previous row's starts new groups.
    size_t level = 0;
    if (i > 0)
      while (level < keys.size() && SameValue(table, order[i - 1], row, keys[level],
                                              IsNumericType(table.Column(keys[level]).type)))
        ++level;
    for (; level < keys.size(); ++level) {
      TRowGroup group;
      group.level = static_cast<int>(level);
      group.column = static_cast<int>(keys[level]);
      group.null = table.IsNull(row, keys[level]);
      if (!group.null) {
        const std::string_view text = table.Text(row, keys[level]);
        group.value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
      }
      group.summaries = empty;
      open[level] = result.groups.size();
      result.lines.push_back(-1 - static_cast<int64_t>(result.groups.size()));
      result.groups.push_back(std::move(group));
    }
    for (size_t g : open) {
      TRowGroup& group = result.groups[g];
      ++group.rows;
      for (size_t c = 0; c < group.summaries.size(); ++c)
        AddToSummary(group.summaries[c], table, row, c);
    }
    result.lines.push_back(row);
  }
  for (TRowGroup& group : result.groups)
    for (TColumnSummary& s : group.summaries) FinishSummary(s);
  return result;
}
