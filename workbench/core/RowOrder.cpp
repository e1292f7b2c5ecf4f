/*
 * Builds a stable permutation of a table's rows under a list of sort keys. Each valid key first
 * has its column read once into a ColumnKey (doubles for numeric field types, byte strings for the
 * rest, and a null flag per row), so the comparator never touches the table. An identity order is
 * then stable-sorted, comparing keys in turn until one differs, so rows equal under every key keep
 * the table's order.
 */
#include "workbench/core/RowOrder.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "common/TextCodec.h"
#include "platform/db/FieldType.h"
#include "workbench/core/ResultGridModel.h"

bool IsNumericType(int type) {
  switch (type) {
    case scr::kFtSmallint:
    case scr::kFtInteger:
    case scr::kFtWord:
    case scr::kFtFloat:
    case scr::kFtCurrency:
    case scr::kFtBCD:
    case scr::kFtAutoInc:
    case scr::kFtLargeint:
    case scr::kFtFMTBcd:
      return true;
    default:
      return false;
  }
}

namespace {

// One column's sort values, prepared once: numbers as doubles, text as bytes.
struct ColumnKey {
  bool numeric = false;
  bool descending = false;
  std::vector<double> numbers;
  std::vector<std::string> texts;
  std::vector<uint8_t> nulls;
};

}  // namespace

std::vector<uint32_t> SortedRowOrder(const scr::ResultTable& table,
                                     const std::vector<TSortKey>& keys,
                                     const std::atomic<bool>* stop) {
  const size_t rows = table.RowCount();
  std::vector<ColumnKey> columns;
  for (const TSortKey& key : keys) {
    // Keys that name no column of the table are skipped, so the ColumnKey list can be shorter than
    // keys.
    if (key.column < 0 || static_cast<size_t>(key.column) >= table.ColumnCount()) continue;
    const auto c = static_cast<size_t>(key.column);
    ColumnKey column;
    column.numeric = IsNumericType(table.Column(c).type);
    column.descending = key.descending;
    column.nulls.resize(rows);
    if (column.numeric)
      column.numbers.resize(rows);
    else
      column.texts.resize(rows);
    for (size_t r = 0; r < rows; ++r) {
      // The stop flag is read only at rows 0, 65536, 131072 and so on, which keeps the atomic load
      // off most rows.
      if (stop && (r & 0xFFFF) == 0 && *stop) return {};
      column.nulls[r] = table.IsNull(r, c) ? 1 : 0;
      // A null row leaves its number or text at the default, and the comparator never reads it.
      if (column.nulls[r]) continue;
      if (column.numeric) {
        column.numbers[r] = table.Double(r, c).value_or(0.0);
      } else {
        const std::string_view text = table.Text(r, c);
        // Dates are ISO text: their bytes already sort by time.
        column.texts[r] = scr::IsAscii(text) ? std::string(text) : scr::Utf8ToGb18030(text);
      }
    }
    columns.push_back(std::move(column));
  }
  std::vector<uint32_t> order(rows);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    for (const ColumnKey& k : columns) {
      int cmp = 0;
      if (k.nulls[a] != k.nulls[b]) {
        // Nulls sort before values, but descending flips this result too, so under a descending
        // key nulls come last.
        cmp = k.nulls[a] ? -1 : 1;
      } else if (!k.nulls[a]) {
        if (k.numeric)
          cmp = k.numbers[a] < k.numbers[b] ? -1 : (k.numbers[b] < k.numbers[a] ? 1 : 0);
        else
          cmp = k.texts[a].compare(k.texts[b]) < 0 ? -1 : (k.texts[b] < k.texts[a] ? 1 : 0);
      }
      if (cmp != 0) return k.descending ? cmp > 0 : cmp < 0;
    }
    return false;
  });
  return order;
}
