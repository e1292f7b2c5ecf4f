#pragma once
// Reads a dataset file (docs/dataset-format.md) in place: the bytes are walked once,
// text and byte values are handed out as views into them (packed numbers and dates
// are printed into a small per-table buffer), so nothing is copied before the
// caller stores the values where it wants them.
//
// The input may come from anywhere, so every length is checked against the bytes
// that remain, the table tree is checked before any row is read, and the row
// counts of the description must match the rows found.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/DatasetFormat.h"

namespace scr {

// The values of one row during a visit; views stay valid until the visit returns.
class DatasetRow {
 public:
  size_t ColumnCount() const { return values_.size(); }
  bool IsNull(size_t column) const { return nulls_[column] != 0; }
  // The stored value (text, or raw bytes for binary columns); empty for a null.
  std::string_view Value(size_t column) const { return values_[column]; }

 private:
  friend class DatasetReader;
  std::vector<std::string_view> values_;
  std::vector<uint8_t> nulls_;
  std::string printed_;  // text of packed values
  std::vector<size_t> printedEnds_;
};

// Receives the rows in file order: a master row, then for each of its detail
// tables BeginDetail, the detail rows (each with its own details), EndDetail.
// Returning false from any call stops the reading (Read then fails).
class DatasetVisitor {
 public:
  virtual ~DatasetVisitor() = default;
  virtual bool Row(int table, const DatasetRow& row) = 0;
  virtual bool BeginDetail(int /*table*/) { return true; }
  virtual bool EndDetail(int /*table*/) { return true; }
};

class DatasetReader {
 public:
  DatasetReader();
  ~DatasetReader();
  DatasetReader(const DatasetReader&) = delete;
  DatasetReader& operator=(const DatasetReader&) = delete;

  // Reads the header and the table description of bytes, which must stay alive and
  // unchanged while the reader is used.
  bool Open(std::string_view bytes);
  // The same for a file, mapped into memory for as long as the reader lives.
  bool OpenFile(const std::filesystem::path& file);

  uint16_t Version() const { return version_; }
  bool Nested() const { return nested_; }
  // The tables, root first; each detail after its master.
  const std::vector<dataset::DatasetTable>& Tables() const { return tables_; }
  uint64_t RootRowCount() const { return tables_.empty() ? 0 : tables_[0].rowCount; }

  // Walks every row; can be called again.
  bool Read(DatasetVisitor& visitor);

  const std::string& Error() const { return error_; }

 private:
  class Mapping;
  bool Fail(std::string message);
  bool ReadSchema(size_t pos);
  bool ReadList(int table, DatasetVisitor& visitor, std::vector<uint64_t>& counts);
  bool ReadRow(int table);

  std::unique_ptr<Mapping> mapping_;
  std::string_view bytes_;
  uint16_t version_ = 0;
  bool nested_ = false;
  uint64_t schemaOffset_ = 0;
  std::vector<dataset::DatasetTable> tables_;
  std::vector<DatasetRow> rows_;  // one per table
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace scr
