/*
 * Holds one response reading: outcome fields, a column structure, and rows that each start as a
 * copy of that structure. First and Next move a cursor over the rows, with eof_ marking its end.
 */
#include "client/PaxRec.h"

#include <algorithm>
#include <iterator>

namespace scr {

void TPaxRec::Clear() {
  structure_.Clear();
  records_.clear();
  position_ = 0;
  eof_ = false;
  // These match the member defaults, so a reading that sets nothing looks like a fresh object.
  resultText = "failth";
  errorCode = -1;
  totalRecords = 0;
  docId.clear();
  packageSeen = false;
}

void TPaxRec::TakeRecords(TPaxRec& other) {
  records_.reserve(records_.size() + other.records_.size());
  std::move(other.records_.begin(), other.records_.end(), std::back_inserter(records_));
  // The moved-from rows are cleared, leaving other with no rows.
  other.records_.clear();
}

TPaxFields& TPaxRec::AddRecord() {
  TPaxFields& row = records_.emplace_back(structure_.Copy());
  for (size_t i = 0; i < row.Count(); ++i) {
    TPaxField& field = row.Item(i);
    const auto* text = std::get_if<std::string>(&field.value);
    // Only empty text values are touched; numbers and non-empty text are kept.
    if (text == nullptr || !text->empty()) continue;
    switch (field.dataType) {
      case 2:
      case 3:
      case 6:
      case 7:
        field.value = std::string("0");
        break;
      default:
        break;
    }
  }
  return row;
}

void TPaxRec::First() {
  position_ = 0;
  // With no rows, Eof is true at once, and Current must not be called.
  eof_ = records_.empty();
}

void TPaxRec::Next() {
  // At the last row, Next sets eof_ without moving; with three rows, positions 0, 1 and 2 are
  // visited and Eof turns true at 2.
  if (position_ + 1 < records_.size())
    ++position_;
  else
    eof_ = true;
}

}  // namespace scr
