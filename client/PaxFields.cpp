/*
 * Keeps the fields of one structure or row in insertion order, together with a spare field. Find
 * searches linearly, trimming names and ignoring letter case, and FindOrSpare falls back to the
 * spare field so that writes to unknown names land somewhere. References returned by Add or Find
 * may be invalidated by a later Add, because the vector can reallocate.
 */
#include "client/PaxFields.h"

#include "common/StringUtil.h"

namespace scr {

TPaxField& TPaxFields::Add(TPaxField field) {
  fields_.push_back(std::move(field));
  return fields_.back();
}

void TPaxFields::Clear() {
  fields_.clear();
  spare_ = TPaxField();
}

TPaxField* TPaxFields::Find(std::string_view name) {
  const std::string_view wanted = TrimView(name);
  for (auto& field : fields_) {
    if (IEquals(TrimView(field.name), wanted)) return &field;
  }
  return nullptr;
}

const TPaxField* TPaxFields::Find(std::string_view name) const {
  // Find changes nothing, so the const overload reuses the same search.
  return const_cast<TPaxFields*>(this)->Find(name);
}

TPaxField& TPaxFields::FindOrSpare(std::string_view name) {
  if (TPaxField* field = Find(name)) return *field;
  // Only the value is reset; the spare keeps whatever name and type earlier writes left in it.
  spare_.value = std::string();
  return spare_;
}

TPaxFields TPaxFields::Copy() const {
  TPaxFields copy;
  copy.fields_ = fields_;
  return copy;
}

}  // namespace scr
