#pragma once
// One node of a query scheme's tree: a table of the scheme with its own command,
// its rows, and its child tables. The root's rows come from the client's query;
// a child's rows follow the current row of its parent through the link fields:
//
//   - a child command with named parameters (":name") gets them bound from the
//     parent row: a parameter takes the link field of the same name, else the link
//     field at its position, else the parent field of its own name;
//   - a child command without parameters runs once per packaging, and the rows
//     of a parent row are those whose fields named by the link fields hold the
//     parent row's values (all rows when there are no link fields).
//
// Link fields are parent field names separated by ";" or ",".
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DbParam.h"
#include "platform/db/DbResultSet.h"
#include "serverconf/Tab.h"

namespace scr {

class DatasetWriter;
class DbConnection;
class TSln;

class TSeaPrd {
 public:
  TSeaPrd(const TTab& tab, std::string slotText);
  ~TSeaPrd();
  TSeaPrd(const TSeaPrd&) = delete;
  TSeaPrd& operator=(const TSeaPrd&) = delete;

  // The tree of a scheme: its first table entry whose parent code is "root", with
  // the entries below it depth first in the scheme's order. Null when the scheme
  // has no root entry.
  static std::unique_ptr<TSeaPrd> BuildTree(const TSln& scheme, const std::string& slotText);

  const TTab& Tab() const { return tab_; }
  const std::string& SlotText() const { return slotText_; }
  // "ods" + slot text + "_" + table name.
  const std::string& DatasetName() const { return datasetName_; }
  const std::vector<std::unique_ptr<TSeaPrd>>& Children() const { return children_; }
  TSeaPrd& AddChild(const TTab& tab);

  // The root's command: replaced by the client's query, then run. The rows stay
  // until the next Open or Close. False with error (the database's text).
  bool Open(DbConnection& connection, std::string_view commandText, std::string& error);
  void Close();
  const std::string& CommandText() const { return commandText_; }
  const DbResultSet& Rows() const { return rows_; }

  // Writes the open rows of this (root) node with all their details into a nested
  // dataset file (replaced when it exists). False with error; no file is left then.
  bool Package(DbConnection& connection, const std::filesystem::path& file, std::string& error);

  std::vector<std::string> LinkFields() const;
  // This node and all below it.
  size_t NodeCount() const;

 private:
  void Declare(DatasetWriter& writer, int master);
  void Reset();
  // The rows of this node that belong to row masterRow of master.
  bool Fetch(DbConnection& connection, const DbResultSet& master, size_t masterRow,
             std::string& error);
  bool BindFromMaster(const DbResultSet& master, size_t masterRow, DbParams& params, bool allNull,
                      std::string& error) const;
  bool SelectMatching(const DbResultSet& master, size_t masterRow, std::string& error);
  // Writes each child's rows for row `row` of this node.
  bool WriteDetails(DbConnection& connection, DatasetWriter& writer, size_t row,
                    std::string& error);
  // Gives every table that got no rows its columns, from a run with null links.
  void DescribeUnused(DbConnection& connection, DatasetWriter& writer);

  TTab tab_;
  std::string slotText_;
  std::string datasetName_;
  std::string commandText_;
  std::vector<std::unique_ptr<TSeaPrd>> children_;

  DbResultSet rows_;
  // Per packaging.
  int tableIndex_ = -1;
  bool columnsSet_ = false;
  bool fetchedOnce_ = false;  // a command without parameters has run
  std::vector<size_t> selected_;
};

}  // namespace scr
