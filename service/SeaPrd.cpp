/*
 * Builds a tree of nodes from a scheme's table entries. A root's query rows, with every level of
 * their detail rows, are written into one nested dataset file. Package declares one writer table
 * per node, depth first, then calls WriteDetails for each root row. WriteDetails fetches each
 * child's rows for that parent row and recurses. Afterwards DescribeUnused gives columns to tables
 * that got no rows. tableIndex_, columnsSet_, fetchedOnce_ and selected_ hold per-packaging state
 * and are cleared by Reset.
 */
#include "service/SeaPrd.h"

#include <set>

#include "common/StringUtil.h"
#include "platform/db/DbConnection.h"
#include "platform/db/NamedParameters.h"
#include "protocol/DatasetWriter.h"
#include "serverconf/Sln.h"

namespace scr {

namespace {

// Adds below node the entries of scheme whose parent code is the node's table code,
// depth first. An entry is used once, so a scheme whose codes form a loop still
// gives a finite tree.
void AddChildren(TSeaPrd& node, const TSln& scheme, std::set<const TTab*>& used) {
  for (int i = 0; i < scheme.TabCount(); ++i) {
    const TTab* tab = scheme.Tab(i);
    // Children are matched on parentTabId against this node's tabId. For example, entries B and C
    // whose parent code is A's code become A's children in scheme order, each followed by its own
    // subtree.
    if (tab->parentTabId != node.Tab().tabId || used.count(tab) != 0) continue;
    used.insert(tab);
    AddChildren(node.AddChild(*tab), scheme, used);
  }
}

}  // namespace

TSeaPrd::TSeaPrd(const TTab& tab, std::string slotText)
    : tab_(tab),
      slotText_(std::move(slotText)),
      datasetName_("ods" + slotText_ + "_" + tab.tableName),
      commandText_(tab.commandText) {}

TSeaPrd::~TSeaPrd() = default;

std::unique_ptr<TSeaPrd> TSeaPrd::BuildTree(const TSln& scheme, const std::string& slotText) {
  for (int i = 0; i < scheme.TabCount(); ++i) {
    const TTab* tab = scheme.Tab(i);
    // Only the first root entry found becomes the tree; any later root entry is ignored.
    if (!tab->IsRoot()) continue;
    auto root = std::make_unique<TSeaPrd>(*tab, slotText);
    std::set<const TTab*> used{tab};
    AddChildren(*root, scheme, used);
    return root;
  }
  return nullptr;
}

TSeaPrd& TSeaPrd::AddChild(const TTab& tab) {
  children_.push_back(std::make_unique<TSeaPrd>(tab, slotText_));
  return *children_.back();
}

std::vector<std::string> TSeaPrd::LinkFields() const {
  std::vector<std::string> fields;
  std::string current;
  // The appended ";" makes the last field go through the separator branch: "ID, CODE;;X" gives ID,
  // CODE and X, with the empty piece dropped.
  for (const char c : tab_.linkFields + ";") {
    if (c == ';' || c == ',') {
      std::string field = Trim(current);
      if (!field.empty()) fields.push_back(std::move(field));
      current.clear();
    } else {
      current += c;
    }
  }
  return fields;
}

bool TSeaPrd::Open(DbConnection& connection, std::string_view commandText, std::string& error) {
  Close();
  commandText_ = std::string(commandText);
  if (!connection.Query(commandText_, rows_)) {
    error = connection.LastError();
    rows_.Clear();
    return false;
  }
  return true;
}

void TSeaPrd::Close() {
  rows_.Clear();
}

void TSeaPrd::Reset() {
  // Clears the rows of every node below this one but not its own, so on the root the open query
  // survives for another Package.
  tableIndex_ = -1;
  columnsSet_ = false;
  fetchedOnce_ = false;
  selected_.clear();
  for (auto& child : children_) {
    child->rows_.Clear();
    child->Reset();
  }
}

size_t TSeaPrd::NodeCount() const {
  size_t count = 1;
  for (const auto& child : children_) count += child->NodeCount();
  return count;
}

void TSeaPrd::Declare(DatasetWriter& writer, int master) {
  // The root is added with master -1 and no link fields, and each child under its parent's index.
  // A negative index stops declaring children, which Package detects by comparing the table count
  // with NodeCount.
  tableIndex_ =
      writer.AddTable(tab_.tableName, master, master < 0 ? std::string() : tab_.linkFields);
  for (auto& child : children_) {
    if (tableIndex_ < 0) return;
    child->Declare(writer, tableIndex_);
  }
}

bool TSeaPrd::BindFromMaster(const DbResultSet& master, size_t masterRow, DbParams& params,
                             bool allNull, std::string& error) const {
  const std::vector<std::string> links = LinkFields();
  const std::vector<std::string> names = StatementParameterNames(tab_.commandText);
  params.clear();
  for (size_t i = 0; i < names.size(); ++i) {
    std::string field;
    for (const std::string& link : links) {
      // The last link field equal to the parameter name, ignoring case, wins. For links "ID;CODE"
      // and parameters A and CODE, A takes ID by position 0 and CODE takes CODE by name.
      if (IEquals(link, names[i])) field = link;
    }
    if (field.empty()) field = i < links.size() ? links[i] : names[i];
    const int column = master.FindColumn(field);
    if (column < 0) {
      error = tab_.tableName + ": the master table has no field " + field;
      return false;
    }
    DbParam param;
    param.name = names[i];
    param.type = master.Column(static_cast<size_t>(column)).type;
    // With allNull every parameter is bound as null but keeps the master column's type, and
    // masterRow is never read for nulls.
    param.isNull = allNull || master.IsNull(masterRow, static_cast<size_t>(column));
    if (!param.isNull)
      param.value = std::string(master.Value(masterRow, static_cast<size_t>(column)));
    params.push_back(std::move(param));
  }
  return true;
}

bool TSeaPrd::SelectMatching(const DbResultSet& master, size_t masterRow, std::string& error) {
  selected_.clear();
  const std::vector<std::string> links = LinkFields();
  std::vector<std::pair<size_t, size_t>> pairs;  // master column, own column
  for (const std::string& link : links) {
    const int m = master.FindColumn(link);
    const int own = rows_.FindColumn(link);
    if (m < 0 || own < 0) {
      error = tab_.tableName + ": the link field " + link + " is missing from " +
              (m < 0 ? "the master table" : "the table");
      return false;
    }
    pairs.emplace_back(static_cast<size_t>(m), static_cast<size_t>(own));
  }
  for (size_t row = 0; row < rows_.RowCount(); ++row) {
    bool match = true;
    for (const auto& [m, own] : pairs) {
      // A null on either side never matches, so such rows fall under no parent; with no link
      // fields, pairs is empty and every row is selected.
      if (master.IsNull(masterRow, m) || rows_.IsNull(row, own) ||
          master.Value(masterRow, m) != rows_.Value(row, own)) {
        match = false;
        break;
      }
    }
    if (match) selected_.push_back(row);
  }
  return true;
}

bool TSeaPrd::Fetch(DbConnection& connection, const DbResultSet& master, size_t masterRow,
                    std::string& error) {
  // Parameterised commands run once per parent row, and all their rows are selected. Other
  // commands run once per packaging (fetchedOnce_) and are filtered in memory per parent row.
  if (!StatementParameterNames(tab_.commandText).empty()) {
    DbParams params;
    if (!BindFromMaster(master, masterRow, params, false, error)) return false;
    if (!connection.QueryParams(tab_.commandText, params, rows_)) {
      error = tab_.tableName + ": " + connection.LastError();
      return false;
    }
    selected_.resize(rows_.RowCount());
    for (size_t row = 0; row < selected_.size(); ++row) selected_[row] = row;
    return true;
  }
  if (!fetchedOnce_) {
    if (!connection.Query(tab_.commandText, rows_)) {
      error = tab_.tableName + ": " + connection.LastError();
      return false;
    }
    fetchedOnce_ = true;
  }
  return SelectMatching(master, masterRow, error);
}

bool TSeaPrd::WriteDetails(DbConnection& connection, DatasetWriter& writer, size_t row,
                           std::string& error) {
  for (auto& child : children_) {
    if (!child->Fetch(connection, rows_, row, error)) return false;
    if (!child->columnsSet_) {
      if (!writer.SetColumns(child->tableIndex_, child->rows_.Columns())) {
        error = writer.Error();
        return false;
      }
      child->columnsSet_ = true;
    }
    // Each parent row gets a detail block for every child, empty when nothing matched, and the
    // block encloses the recursive details of each written row.
    if (!writer.BeginDetail(child->tableIndex_)) {
      error = writer.Error();
      return false;
    }
    for (const size_t detailRow : child->selected_) {
      if (!writer.WriteRow(child->rows_, detailRow)) {
        error = writer.Error();
        return false;
      }
      if (!child->WriteDetails(connection, writer, detailRow, error)) return false;
    }
    if (!writer.EndDetail()) {
      error = writer.Error();
      return false;
    }
  }
  return true;
}

void TSeaPrd::DescribeUnused(DbConnection& connection, DatasetWriter& writer) {
  for (auto& child : children_) {
    if (!child->columnsSet_) {
      DbParams params;
      std::string ignored;
      // Failures here are ignored: the table keeps columnsSet_ false, and the recursion still goes
      // on into its children.
      const bool ran = child->BindFromMaster(rows_, 0, params, true, ignored) &&
                       connection.QueryParams(child->tab_.commandText, params, child->rows_);
      if (ran && writer.SetColumns(child->tableIndex_, child->rows_.Columns()))
        child->columnsSet_ = true;
    }
    child->DescribeUnused(connection, writer);
  }
}

bool TSeaPrd::Package(DbConnection& connection, const std::filesystem::path& file,
                      std::string& error) {
  Reset();
  DatasetWriter writer;
  Declare(writer, -1);
  // The root must be table 0 and every node must have been declared; the generic message is used
  // only when the writer left no error text.
  bool ok = tableIndex_ == 0 && writer.Tables().size() == NodeCount();
  ok = ok && writer.SetColumns(0, rows_.Columns()) && writer.Open(file);
  if (!ok) {
    error = writer.Error().empty() ? "the scheme has more tables than a dataset file holds"
                                   : writer.Error();
    Reset();
    return false;
  }
  columnsSet_ = true;
  for (size_t row = 0; ok && row < rows_.RowCount(); ++row) {
    ok = writer.WriteRow(rows_, row);
    if (!ok) error = writer.Error();
    ok = ok && WriteDetails(connection, writer, row, error);
  }
  if (ok) {
    // Finish comes after DescribeUnused, so tables never reached by any row still get their
    // columns.
    DescribeUnused(connection, writer);
    ok = writer.Finish();
    if (!ok) error = writer.Error();
  }
  // The details' rows are not kept; the root's stay open.
  Reset();
  return ok;
}

}  // namespace scr
