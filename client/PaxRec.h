#pragma once
// The reading of one response package: outcome, structure and rows.
#include <cstdint>
#include <string>
#include <vector>

#include "client/PaxFields.h"

namespace scr {

class TPaxRec {
 public:
  // Back to the state before a response is read; the error text and the system
  // time are kept from the previous response.
  void Clear();

  TPaxFields& Structure() { return structure_; }
  const TPaxFields& Structure() const { return structure_; }
  // A new row: a copy of the structure whose empty values are "0" for the types
  // 2, 3, 6 and 7.
  TPaxFields& AddRecord();
  size_t RecordCount() const { return records_.size(); }
  void ReserveRecords(size_t count) { records_.reserve(count); }
  // Drops the rows only.
  void ClearRecords() { records_.clear(); }
  // Moves the rows of other to the end of these.
  void TakeRecords(TPaxRec& other);
  TPaxFields& Record(size_t index) { return records_[index]; }
  const TPaxFields& Record(size_t index) const { return records_[index]; }

  // Navigation over the rows.
  void First();
  void Next();
  bool Eof() const { return eof_; }
  size_t Position() const { return position_; }
  TPaxFields& Current() { return records_[position_]; }

  std::string resultText = "failth";
  int errorCode = -1;
  std::string errorText;
  std::string systemTime;
  int64_t totalRecords = 0;
  std::string docId;
  bool packageSeen = false;

 private:
  TPaxFields structure_;
  std::vector<TPaxFields> records_;
  size_t position_ = 0;
  bool eof_ = false;
};

}  // namespace scr
