// Loading dataset files into the client's result tables, flat and nested.
#include "client/DatasetLoader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/db/FieldType.h"
#include "protocol/DatasetWriter.h"

namespace scr {
namespace {

// Row source backed by a vector of optional strings: std::nullopt reads as a null cell, while an
// empty string is a present but empty value. Value on a null cell returns an empty view, so IsNull
// is what tells the two apart. The column index must lie within values.
struct Cells : DatasetRowSource {
  std::vector<std::optional<std::string>> values;
  bool IsNull(size_t c) const override { return !values[c].has_value(); }
  std::string_view Value(size_t c) const override {
    return values[c] ? std::string_view(*values[c]) : std::string_view();
  }
};

// The encoding is derived from the type by EncodingForType, so callers choose only the name, the
// type and the size. The size defaults to 0, as used for the blob column.
dataset::DatasetColumn Col(std::string name, int type, int size = 0) {
  return {std::move(name), type, size, dataset::EncodingForType(type)};
}

// ASSERT_TRUE inside a void helper returns only from Row, so the calling test goes on after a
// failed write and fails at later checks.
void Row(DatasetWriter& w, std::vector<std::optional<std::string>> values) {
  Cells cells;
  cells.values = std::move(values);
  ASSERT_TRUE(w.WriteRow(cells)) << w.Error();
}

// Row 1 tells a null NAME apart from an empty but present DATA. By default the blob bytes 00 AB
// load as the text "00AB". The second load passes the option {true} and keeps the two raw bytes.
TEST(DatasetLoader, FlatFileFillsTheTableWithBinaryAsHex) {
  std::string bytes;
  DatasetWriter w;
  w.AddTable("t");
  w.SetColumns(0, {Col("ID", kFtInteger, 4), Col("NAME", kFtString, 21), Col("DATA", kFtBlob)});
  ASSERT_TRUE(w.OpenMemory(bytes));
  Row(w, {"1", "one", std::string("\x00\xAB", 2)});
  Row(w, {"2", std::nullopt, std::string()});
  ASSERT_TRUE(w.Finish());

  ResultTable table;
  std::string error;
  ASSERT_TRUE(DatasetLoader::Load(bytes, table, &error)) << error;
  ASSERT_EQ(table.ColumnCount(), 3u);
  EXPECT_EQ(table.Column(1).name, "NAME");
  EXPECT_EQ(table.Column(1).type, kFtString);
  EXPECT_EQ(table.Column(1).size, 21);
  ASSERT_EQ(table.RowCount(), 2u);
  // The accessors take the row first and the column second: Int(1, 0) is row 1, column ID, which
  // holds 2.
  EXPECT_EQ(table.Int(1, 0), 2);
  EXPECT_EQ(table.Text(0, 2), "00AB");
  EXPECT_TRUE(table.IsNull(1, 1));
  EXPECT_FALSE(table.IsNull(1, 2));
  EXPECT_EQ(table.Text(1, 2), "");

  ResultTable raw;
  ASSERT_TRUE(DatasetLoader::Load(bytes, raw, nullptr, {true}));
  EXPECT_EQ(raw.Text(0, 2), std::string("\x00\xAB", 2));
}

// customers (root) -> orders -> lines, and a flat load of the same file.
TEST(DatasetLoader, NestedFileGivesEachMasterRowItsDetailRange) {
  // masterStart holds one entry per master row plus one, and master row i owns detail rows
  // [masterStart[i], masterStart[i+1]). For orders, c1 has 10 and 11 (0..2), c2 has none (2..2)
  // and c3 has 12 (2..3). For lines, the masters are orders 10, 11 and 12: pen and ink (0..2),
  // none (2..2), and cap (2..3).
  std::string bytes;
  DatasetWriter w;
  w.AddTable("customers");
  w.AddTable("orders", 0, "CUST");
  w.AddTable("lines", 1, "ORDER_NO");
  w.SetColumns(0, {Col("CUST", kFtString, 11)});
  w.SetColumns(1, {Col("ORDER_NO", kFtInteger)});
  w.SetColumns(2, {Col("ITEM", kFtString, 11)});
  ASSERT_TRUE(w.OpenMemory(bytes));
  Row(w, {"c1"});
  w.BeginDetail(1);
  Row(w, {"10"});
  w.BeginDetail(2);
  Row(w, {"pen"});
  Row(w, {"ink"});
  w.EndDetail();
  Row(w, {"11"});
  w.EndDetail();
  Row(w, {"c2"});  // no orders
  Row(w, {"c3"});
  w.BeginDetail(1);
  Row(w, {"12"});
  w.BeginDetail(2);
  Row(w, {"cap"});
  // Both detail levels are still open after "cap", and Finish is still expected to succeed.
  ASSERT_TRUE(w.Finish());

  DatasetNode root;
  std::string error;
  ASSERT_TRUE(DatasetLoader::LoadNested(bytes, root, &error)) << error;
  EXPECT_EQ(root.name, "customers");
  ASSERT_EQ(root.table.RowCount(), 3u);
  ASSERT_EQ(root.details.size(), 1u);
  const DatasetNode& orders = *root.details[0];
  EXPECT_EQ(orders.linkFields, "CUST");
  ASSERT_EQ(orders.table.RowCount(), 3u);
  EXPECT_EQ(orders.masterStart, (std::vector<size_t>{0, 2, 2, 3}));
  EXPECT_EQ(orders.DetailBegin(2), 2u);
  EXPECT_EQ(orders.table.Text(orders.DetailBegin(2), 0), "12");
  const DatasetNode& lines = *orders.details[0];
  EXPECT_EQ(lines.masterStart, (std::vector<size_t>{0, 2, 2, 3}));
  EXPECT_EQ(lines.table.Text(lines.DetailBegin(2), 0), "cap");

  // A flat Load of the nested file yields only the root table's three customer rows.
  ResultTable flat;
  ASSERT_TRUE(DatasetLoader::Load(bytes, flat));
  EXPECT_EQ(flat.RowCount(), 3u);
  EXPECT_EQ(flat.Text(2, 0), "c3");
}

// The table is given an "old" column first, so the checks show that a failed load clears what the
// table held before. A path that cannot be opened reports "cannot open" in the error.
TEST(DatasetLoader, DamagedBytesLeaveAnEmptyTableAndSayWhy) {
  std::string bytes;
  DatasetWriter w;
  w.AddTable("t");
  w.SetColumns(0, {Col("A", kFtString)});
  ASSERT_TRUE(w.OpenMemory(bytes));
  Row(w, {"value"});
  ASSERT_TRUE(w.Finish());
  bytes.erase(bytes.size() - 6, 1);  // one byte of the table description lost
  ResultTable table;
  table.AddColumn({"old", 1, 0});
  std::string error;
  EXPECT_FALSE(DatasetLoader::Load(bytes, table, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(table.ColumnCount(), 0u);
  EXPECT_FALSE(DatasetLoader::LoadFile("/nonexistent/x.dat", table, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace scr
