#pragma once
// An ordered list of owned fields plus one spare field that absorbs writes to
// names the list does not hold.
#include <memory>
#include <string_view>
#include <vector>

#include "client/PaxField.h"

namespace scr {

class TPaxFields {
 public:
  TPaxFields() = default;
  TPaxFields(TPaxFields&&) noexcept = default;
  TPaxFields& operator=(TPaxFields&&) noexcept = default;

  TPaxField& Add(TPaxField field = {});
  void Clear();
  size_t Count() const { return fields_.size(); }
  TPaxField& Item(size_t index) { return fields_[index]; }
  const TPaxField& Item(size_t index) const { return fields_[index]; }
  TPaxField& Last() { return fields_.back(); }

  // Names trimmed and compared without letter case; nullptr when absent.
  TPaxField* Find(std::string_view name);
  const TPaxField* Find(std::string_view name) const;
  // Find, or the spare field with its value reset to "".
  TPaxField& FindOrSpare(std::string_view name);
  TPaxField& Spare() { return spare_; }

  // A copy of every field (the spare starts fresh).
  TPaxFields Copy() const;

 private:
  std::vector<TPaxField> fields_;
  TPaxField spare_;
};

}  // namespace scr
