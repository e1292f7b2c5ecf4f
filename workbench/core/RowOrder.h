#pragma once
// The order of a result table's rows under sort keys: a stable permutation. Numbers
// compare by value, dates by their ISO text, other text by its GB18030 bytes (so
// common Chinese characters fall in pinyin order); nulls come first.
#include <atomic>
#include <cstdint>
#include <vector>

#include "client/ResultTable.h"

struct TSortKey;

// stop, when set, ends the work early with an empty result.
std::vector<uint32_t> SortedRowOrder(const scr::ResultTable& table,
                                     const std::vector<TSortKey>& keys,
                                     const std::atomic<bool>* stop = nullptr);
bool IsNumericType(int fieldType);
