#pragma once
// One query scheme: a tree of linked tables of an instance's database. The first
// table is the root; every other table hangs below the table its parent code names.
#include <memory>
#include <string>
#include <vector>

#include "serverconf/Tab.h"

namespace scr {

class TSln {
 public:
  std::string slnId;      // slnid
  std::string mainTabId;  // maintabid
  std::string caption;    // caption (note)

  // Appends a table and returns it (owned by the scheme).
  TTab& AddTab(std::unique_ptr<TTab> tab);
  TTab& AddTab() { return AddTab(std::make_unique<TTab>()); }
  // Removes and frees the table at index; false when out of range.
  bool RemoveTab(int index);
  int TabCount() const { return static_cast<int>(tabs_.size()); }
  // Null when out of range.
  TTab* Tab(int index) const;

  // Local time as "YYYYMMDDhhmmss": the code of a new scheme or table.
  static std::string NewCode();

 private:
  std::vector<std::unique_ptr<TTab>> tabs_;
};

}  // namespace scr
