/*
 * Builds one TSeaPrd tree per scheme of a TSlnCollection, in scheme order, and skips schemes for
 * which BuildTree yields nothing; FindByScheme searches the trees linearly by scheme code.
 */
#include "service/PrdCollection.h"

#include "serverconf/SlnCollection.h"

namespace scr {

TPrdCollection::TPrdCollection(const TSlnCollection& schemes, const std::string& slotText) {
  for (int i = 0; i < schemes.Count(); ++i) {
    const TSln& scheme = *schemes.Sln(i);
    std::unique_ptr<TSeaPrd> tree = TSeaPrd::BuildTree(scheme, slotText);
    if (tree) trees_.push_back({scheme.slnId, std::move(tree)});
  }
}

TPrdCollection::~TPrdCollection() = default;

TSeaPrd* TPrdCollection::FindByScheme(std::string_view slnId) const {
  for (const Entry& entry : trees_) {
    if (entry.slnId == slnId) return entry.tree.get();
  }
  return nullptr;
}

}  // namespace scr
