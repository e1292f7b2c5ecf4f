/*
 * Holds pairs in a vector. Add appends, and lookups search from the front, so the earliest of
 * several equal strings wins.
 */
#include "workbench/reports/ValuePairCollection.h"

#include <algorithm>

namespace scr {
namespace {

// A static empty string lets First and Second return a reference that stays valid for an
// out-of-range index.
const std::string kEmpty;

}  // namespace

void TValuePairCollection::Add(std::string first, std::string second) {
  pairs_.push_back({std::move(first), std::move(second)});
}

const std::string& TValuePairCollection::First(int index) const {
  // The negative check comes first, so the cast to size_t cannot wrap around to a huge index.
  return index >= 0 && index < Count() ? pairs_[static_cast<size_t>(index)].first : kEmpty;
}

const std::string& TValuePairCollection::Second(int index) const {
  return index >= 0 && index < Count() ? pairs_[static_cast<size_t>(index)].second : kEmpty;
}

int TValuePairCollection::IndexOfFirst(std::string_view text) const {
  const auto it = std::find_if(pairs_.begin(), pairs_.end(),
                               [&](const TValuePair& pair) { return pair.first == text; });
  return it == pairs_.end() ? -1 : static_cast<int>(it - pairs_.begin());
}

int TValuePairCollection::IndexOfSecond(std::string_view text) const {
  const auto it = std::find_if(pairs_.begin(), pairs_.end(),
                               [&](const TValuePair& pair) { return pair.second == text; });
  return it == pairs_.end() ? -1 : static_cast<int>(it - pairs_.begin());
}

}  // namespace scr
