#pragma once
// Loads a dataset file of a packaged answer (SELECT_PACKAGE, SELECT_PRD) into the
// client's result tables. A flat load fills one table with the root rows; a nested
// load gives the tree of master and detail tables, in which the detail rows of one
// master row are a contiguous range of the detail table.
//
// Binary values (blobs, byte columns) arrive as raw bytes and are put into the table
// as upper-case hexadecimal, as the XML recordset shows them, unless rawBinary is set.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/ResultTable.h"

namespace scr {

struct DatasetNode {
  std::string name;
  std::string linkFields;  // master fields the rows follow; empty for the root
  ResultTable table;       // every row of this table in the file, in file order
  // For a detail table: the rows of master row r are [masterStart[r], masterStart[r+1]).
  std::vector<size_t> masterStart;
  std::vector<std::unique_ptr<DatasetNode>> details;

  size_t DetailBegin(size_t masterRow) const { return masterStart[masterRow]; }
  size_t DetailEnd(size_t masterRow) const { return masterStart[masterRow + 1]; }
};

struct DatasetLoadOptions {
  bool rawBinary = false;  // binary values as their bytes rather than hexadecimal
};

class DatasetLoader {
 public:
  // The root table of bytes (or of a file) into table; detail rows are skipped.
  static bool Load(std::string_view bytes, ResultTable& table, std::string* error = nullptr,
                   DatasetLoadOptions options = {});
  static bool LoadFile(const std::filesystem::path& file, ResultTable& table,
                       std::string* error = nullptr, DatasetLoadOptions options = {});
  // Every table with its details.
  static bool LoadNested(std::string_view bytes, DatasetNode& root, std::string* error = nullptr,
                         DatasetLoadOptions options = {});
  static bool LoadNestedFile(const std::filesystem::path& file, DatasetNode& root,
                             std::string* error = nullptr, DatasetLoadOptions options = {});
};

}  // namespace scr
