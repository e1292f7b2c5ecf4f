#pragma once
// The parameters of one request: the destination table of the params element and
// the param elements in the order they came.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/FieldParam.h"

namespace scr {

class TFieldParamCollection {
 public:
  std::string dest;

  void Add(TFieldParam param) { items_.push_back(std::move(param)); }
  void Clear();
  size_t Count() const { return items_.size(); }
  const TFieldParam& Item(size_t i) const { return items_[i]; }
  const std::vector<TFieldParam>& Items() const { return items_; }
  // The first parameter of that name, compared without regard to letter case;
  // nullptr when there is none.
  const TFieldParam* Find(std::string_view name) const;

 private:
  std::vector<TFieldParam> items_;
};

}  // namespace scr
