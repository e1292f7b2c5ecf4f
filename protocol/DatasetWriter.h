#pragma once
// Writes a dataset file (docs/dataset-format.md) while the rows are read: rows go
// through a buffer of bounded size straight into the file, large values bypass it,
// and the table description follows the rows, so a detail table's columns can be
// given when its first query has run.
//
// Flat result (SELECT_PACKAGE):
//   DatasetWriter w;
//   w.AddTable("result");  w.SetColumns(0, rs.Columns());
//   w.Open(file);  for each row: w.WriteRow(rs, row);  w.Finish();
// or simply DatasetWriter::WriteResultSet(file, rs, "result", &error).
//
// Master-detail result (SELECT_PRD): declare every table first, the root first,
// each detail after its master; then for every master row WriteRow, and for each
// of its detail tables BeginDetail(t), the detail rows (with their own details),
// EndDetail(). A detail list that is not opened is written empty; Finish closes
// whatever is still open.
//
// Nothing throws; a failed step makes every later one fail and Error() says why.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DbResultSet.h"
#include "protocol/DatasetFormat.h"

namespace scr {

// One row handed to the writer by whoever reads it (the service's own row types).
// Value is the stored value in DbResultSet's sense: normalised text, raw bytes for
// binary columns; it is ignored for a null.
class DatasetRowSource {
 public:
  virtual ~DatasetRowSource() = default;
  virtual bool IsNull(size_t column) const = 0;
  virtual std::string_view Value(size_t column) const = 0;
};

class DatasetWriter {
 public:
  DatasetWriter();
  ~DatasetWriter();
  DatasetWriter(const DatasetWriter&) = delete;
  DatasetWriter& operator=(const DatasetWriter&) = delete;

  // Declares a table before Open: the root (master -1) first, then details, each
  // naming an earlier table as master. Returns the table's index, -1 on misuse.
  int AddTable(std::string name, int master = -1, std::string linkFields = {});
  // The table's columns; before its first row (also after Open).
  bool SetColumns(int table, const std::vector<DbColumn>& columns);
  bool SetColumns(int table, std::vector<dataset::DatasetColumn> columns);

  // Creates (replaces) the file and writes the header.
  bool Open(const std::filesystem::path& file);
  // Writes into out instead of a file (out is cleared; valid once Finish succeeded).
  bool OpenMemory(std::string& out);

  // A row of the table whose list is open at the innermost level (the root at first).
  bool WriteRow(const DatasetRowSource& row);
  bool WriteRow(const DbResultSet& result, size_t row);
  // Opens the list of detail rows of `table` for the row written last; table must
  // be a detail of that row's table, and details are opened in their order.
  bool BeginDetail(int table);
  bool EndDetail();

  // Ends the open lists, writes the table description and closes the file.
  bool Finish();

  // Called with the bytes of the file as they go into it, in file order, from the
  // header on (whose schema offset is still zero: Finish writes it in place last).
  using Tee = std::function<void(std::string_view)>;
  void SetTee(Tee tee) { tee_ = std::move(tee); }

  // Bytes written so far (the file's size after Finish).
  uint64_t BytesWritten() const { return written_ + buffer_.size(); }
  const std::string& Error() const { return error_; }
  const std::vector<dataset::DatasetTable>& Tables() const { return tables_; }

  // Flat file of a whole result; false with error set on failure (no file left).
  static bool WriteResultSet(const std::filesystem::path& file, const DbResultSet& result,
                             std::string tableName, std::string* error = nullptr);

 private:
  struct Level {
    int table = 0;
    bool hasRow = false;
    size_t nextDetail = 0;  // position in the table's details of the next list
  };

  bool Fail(std::string message);
  bool Usable();
  bool BeginOutput();
  template <typename IsNullFn, typename ValueFn>
  bool WriteCells(IsNullFn isNull, ValueFn value);
  // Writes empty lists for the details of the level's current row not yet written.
  void CloseRowDetails(Level& level);
  void PutBytes(std::string_view bytes);
  bool Flush();
  void WriteSchema();

  std::vector<dataset::DatasetTable> tables_;
  std::vector<bool> columnsSet_;
  std::vector<Level> levels_;

  int fd_ = -1;
  std::string* memory_ = nullptr;
  std::filesystem::path file_;
  std::string buffer_;
  uint64_t written_ = 0;
  bool open_ = false;
  bool finished_ = false;
  Tee tee_;
  std::string error_;
  std::string cellStates_;
  std::string packed_;
  std::vector<size_t> packedEnds_;  // per column: end of its packed bytes in packed_
};

}  // namespace scr
