#pragma once
// The summary of a union analysis: the results of several data services added up
// by the report's key columns. Rows whose key texts are equal (exact, with letter
// case) become one row whose numeric columns are summed; without key columns every
// row of every result is appended. Results are merged in the order of the server
// list, so the summary does not depend on which service answered first.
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

  // Merges one result; source names it in messages. The first result merged gives
  // the summary its columns; a later one whose columns differ is left out (false).
  bool Merge(const ResultTable& result, const std::string& source);

  bool HasSummary() const { return !columns_.empty(); }
  // What the merge could not do, one message a line, for the message pane.
  const std::vector<std::string>& Problems() const { return problems_; }
  // The summary, rows in the order they first appeared.
  ResultTable Table() const;

 private:
  enum class Kind { kExact, kFloat, kKept };
  using Row = std::vector<std::optional<std::string>>;

  void TakeColumns(const ResultTable& result);
  bool SameColumns(const ResultTable& result) const;
  std::string KeyOf(const ResultTable& result, size_t row) const;
  void AddInto(Row& into, const ResultTable& result, size_t row) const;

  std::string keySetField_;
  std::vector<ResultColumn> columns_;
  std::vector<Kind> kinds_;
  std::vector<size_t> keyColumns_;
  std::vector<Row> rows_;
  std::unordered_map<std::string, size_t> rowOfKey_;
  std::vector<std::string> problems_;
};

}  // namespace scr
