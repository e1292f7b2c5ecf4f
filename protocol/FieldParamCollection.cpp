/*
 * Empties a parameter collection and finds a parameter by a linear scan in arrival order, ignoring
 * letter case.
 */
#include "protocol/FieldParamCollection.h"

#include "protocol/XmlScanner.h"

namespace scr {

void TFieldParamCollection::Clear() {
  dest.clear();
  items_.clear();
}

const TFieldParam* TFieldParamCollection::Find(std::string_view name) const {
  for (const auto& p : items_) {
    if (XmlScanner::SameName(p.paramName, name)) return &p;
  }
  return nullptr;
}

}  // namespace scr
