#pragma once
// The scheme trees of the instance a worker has open: one TSeaPrd tree per scheme
// that has a root table, in the order of the instance's schemes, their data sets
// named with the worker's slot text.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "service/SeaPrd.h"

namespace scr {

class TSlnCollection;

class TPrdCollection {
 public:
  TPrdCollection(const TSlnCollection& schemes, const std::string& slotText);
  ~TPrdCollection();
  TPrdCollection(const TPrdCollection&) = delete;
  TPrdCollection& operator=(const TPrdCollection&) = delete;

  int Count() const { return static_cast<int>(trees_.size()); }
  TSeaPrd& Tree(int index) const { return *trees_[static_cast<size_t>(index)].tree; }
  const std::string& SchemeId(int index) const { return trees_[static_cast<size_t>(index)].slnId; }
  // The first tree whose scheme code equals slnId exactly; null when none.
  TSeaPrd* FindByScheme(std::string_view slnId) const;

 private:
  struct Entry {
    std::string slnId;
    std::unique_ptr<TSeaPrd> tree;
  };
  std::vector<Entry> trees_;
};

}  // namespace scr
