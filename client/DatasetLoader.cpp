/*
 * Loads a dataset from bytes or a file into ResultTables, either flat or as a master/detail tree.
 * Each public entry opens a DatasetReader, then LoadFlat or LoadTree sets up the columns and a
 * TableFiller, a visitor that the reader's Read calls for every row and at the start of each
 * master row's details. The filler writes cells into the row's target table and records where each
 * detail range starts; Finish closes the ranges. On any failure the output is reset and the
 * reader's error text is copied out.
 */
#include "client/DatasetLoader.h"
#include "common/Hex.h"

#include "platform/db/FieldType.h"
#include "protocol/DatasetReader.h"

namespace scr {

namespace {

// Reset comes first, so columns and rows of a previous load do not remain.
void SetColumns(const dataset::DatasetTable& source, ResultTable& table) {
  table.Reset();
  for (const dataset::DatasetColumn& c : source.columns) table.AddColumn({c.name, c.type, c.size});
}

// Copies the rows of the tables it is given a target for; others are passed over.
class TableFiller : public DatasetVisitor {
 public:
  TableFiller(const std::vector<dataset::DatasetTable>& tables, std::vector<ResultTable*> targets,
              std::vector<DatasetNode*> nodes, DatasetLoadOptions options)
      : tables_(tables),
        targets_(std::move(targets)),
        nodes_(std::move(nodes)),
        options_(options) {}

  // Rows of a table with no target are skipped but still return true, so reading goes on. A null
  // cell is simply left unset. Binary columns become hex unless rawBinary is set, and hex_ is
  // reused so no new string is made per cell.
  bool Row(int table, const DatasetRow& row) override {
    ResultTable* target = targets_[table];
    if (target == nullptr) return true;
    const auto& columns = tables_[table].columns;
    target->BeginRow();
    for (size_t c = 0; c < row.ColumnCount(); ++c) {
      if (row.IsNull(c)) continue;  // cells not set are null
      if (!options_.rawBinary && IsBinaryFieldType(columns[c].type)) {
        hex_.clear();
        AppendHex(hex_, row.Value(c));
        target->SetCell(c, hex_);
      } else {
        target->SetCell(c, row.Value(c));
      }
    }
    target->PostRow();
    return true;
  }
  // The detail table's current row count is the start of the next master row's range. For example,
  // if this is called for each master row, masters with 2 and then 0 detail rows give starts 0 and
  // 2, and Finish adds 2.
  bool BeginDetail(int table) override {
    if (DatasetNode* node = nodes_[table]) node->masterStart.push_back(node->table.RowCount());
    return true;
  }

  // Closes the ranges once all rows are in: one more start than master rows.
  void Finish() {
    // Starts at 1 because the root table has no master, so it has no ranges to close.
    for (size_t t = 1; t < nodes_.size(); ++t) {
      if (nodes_[t] != nullptr) nodes_[t]->masterStart.push_back(nodes_[t]->table.RowCount());
    }
  }

 private:
  const std::vector<dataset::DatasetTable>& tables_;
  std::vector<ResultTable*> targets_;
  std::vector<DatasetNode*> nodes_;
  DatasetLoadOptions options_;
  std::string hex_;
};

// Always returns false, so a failing caller can return its result directly.
bool Report(const DatasetReader& reader, std::string* error) {
  if (error != nullptr) *error = reader.Error();
  return false;
}

bool LoadFlat(DatasetReader& reader, ResultTable& table, std::string* error,
              DatasetLoadOptions options) {
  const auto& tables = reader.Tables();
  SetColumns(tables[0], table);
  // Only table 0 gets a target; detail tables keep null targets and no nodes, so their rows are
  // read past.
  std::vector<ResultTable*> targets(tables.size(), nullptr);
  targets[0] = &table;
  TableFiller filler(tables, std::move(targets), std::vector<DatasetNode*>(tables.size(), nullptr),
                     options);
  if (!reader.Read(filler)) {
    table.Reset();
    return Report(reader, error);
  }
  return true;
}

bool LoadTree(DatasetReader& reader, DatasetNode& root, std::string* error,
              DatasetLoadOptions options) {
  const auto& tables = reader.Tables();
  std::vector<DatasetNode*> nodes(tables.size(), nullptr);
  std::vector<ResultTable*> targets(tables.size(), nullptr);
  root = DatasetNode();
  nodes[0] = &root;
  // Masters precede their details, so every master's node exists when it is needed.
  for (size_t t = 0; t < tables.size(); ++t) {
    if (t > 0) {
      DatasetNode& master = *nodes[tables[t].master];
      // The new node is owned by its master's details. nodes[t] keeps a plain pointer, which stays
      // valid because the node lives on the heap even as details grows.
      master.details.push_back(std::make_unique<DatasetNode>());
      nodes[t] = master.details.back().get();
    }
    nodes[t]->name = tables[t].name;
    nodes[t]->linkFields = tables[t].linkFields;
    SetColumns(tables[t], nodes[t]->table);
    targets[t] = &nodes[t]->table;
  }
  TableFiller filler(tables, std::move(targets), nodes, options);
  if (!reader.Read(filler)) {
    root = DatasetNode();
    return Report(reader, error);
  }
  // Finish runs only after a successful read; on failure the whole tree is reset instead.
  filler.Finish();
  return true;
}

}  // namespace

bool DatasetLoader::Load(std::string_view bytes, ResultTable& table, std::string* error,
                         DatasetLoadOptions options) {
  DatasetReader reader;
  // A reader that fails to open leaves an empty table, the same as a failed read.
  if (!reader.Open(bytes)) {
    table.Reset();
    return Report(reader, error);
  }
  return LoadFlat(reader, table, error, options);
}

bool DatasetLoader::LoadFile(const std::filesystem::path& file, ResultTable& table,
                             std::string* error, DatasetLoadOptions options) {
  DatasetReader reader;
  if (!reader.OpenFile(file)) {
    table.Reset();
    return Report(reader, error);
  }
  return LoadFlat(reader, table, error, options);
}

bool DatasetLoader::LoadNested(std::string_view bytes, DatasetNode& root, std::string* error,
                               DatasetLoadOptions options) {
  DatasetReader reader;
  if (!reader.Open(bytes)) {
    root = DatasetNode();
    return Report(reader, error);
  }
  return LoadTree(reader, root, error, options);
}

bool DatasetLoader::LoadNestedFile(const std::filesystem::path& file, DatasetNode& root,
                                   std::string* error, DatasetLoadOptions options) {
  DatasetReader reader;
  if (!reader.OpenFile(file)) {
    root = DatasetNode();
    return Report(reader, error);
  }
  return LoadTree(reader, root, error, options);
}

}  // namespace scr
