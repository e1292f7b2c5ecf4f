#pragma once
// The summary of a union analysis: the results of several data services added up
// by the report's key columns. Rows whose key texts are equal (exact, with letter
// case) become one row in which every other value that reads as a number is added;
// without key columns every row of every result is appended. Results are merged in
// the order of the server list, so the summary does not depend on which service
// answered first.
//
// Whether a value is added is decided per value, not by the column's type: a
// service that returns no rows or only nulls types a computed column as text, and
// the amounts of the later services must still add up.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/ResultTable.h"

namespace scr {

class TSummaryMerge {
 public:
  // keySetField: names separated by ",", blanks around them ignored, matched to the
  // summary's columns without letter case.
  explicit TSummaryMerge(std::string keySetField);

  // Merges one result. The first result merged gives the summary its columns; a
  // column typed as text there takes the number type of a later result as long as
  // every value in it reads as a number. False
  // when the result is left out: it has no columns, its column names differ from
  // the summary's, or a key name matches none of the first result's columns (then
  // KeyProblem() names it and no summary is built at all).
  bool Merge(const ResultTable& result);

  bool HasSummary() const { return !columns_.empty() && keyProblem_.empty(); }
  // "汇总键值字段不存在: " + the first key name that no column has; empty otherwise.
  const std::string& KeyProblem() const { return keyProblem_; }
  // The summary, rows in the order they first appeared.
  ResultTable Table() const;

 private:
  using Row = std::vector<std::optional<std::string>>;

  bool TakeColumns(const ResultTable& result);
  bool SameColumns(const ResultTable& result) const;
  std::string KeyOf(const ResultTable& result, size_t row) const;
  void AddInto(Row& into, const ResultTable& result, size_t row) const;
  // Every value of the summary's column reads as a number (nulls do).
  bool AllNumbers(size_t column) const;

  std::string keySetField_;
  std::vector<ResultColumn> columns_;
  std::vector<bool> isKey_;
  // Per column, the first number type a result gave it (type 0 until one did).
  std::vector<ResultColumn> numberColumn_;
  std::vector<size_t> keyColumns_;
  std::vector<Row> rows_;
  std::unordered_map<std::string, size_t> rowOfKey_;
  std::string keyProblem_;
};

}  // namespace scr
