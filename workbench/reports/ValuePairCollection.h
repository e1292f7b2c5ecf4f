#pragma once
// Value pairs in insertion order, found by their first string.
#include <string>
#include <string_view>
#include <vector>

#include "workbench/reports/ValuePair.h"

namespace scr {

class TValuePairCollection {
 public:
  void Add(std::string first, std::string second);
  void Clear() { pairs_.clear(); }
  int Count() const { return static_cast<int>(pairs_.size()); }

  // The strings of item index; an index out of range gives the empty string.
  const std::string& First(int index) const;
  const std::string& Second(int index) const;
  // Index of the first pair whose first string equals text exactly, -1 when none.
  int IndexOfFirst(std::string_view text) const;
  // Index of the first pair whose second string equals text exactly, -1 when none.
  int IndexOfSecond(std::string_view text) const;

  const std::vector<TValuePair>& Pairs() const { return pairs_; }

 private:
  std::vector<TValuePair> pairs_;
};

}  // namespace scr
