// The dataset file: exact values of every field type, nulls, large objects, the
// nested master-detail form, damaged input and misuse of the writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/db/FieldType.h"
#include "protocol/DatasetReader.h"
#include "protocol/DatasetWriter.h"

namespace scr {
namespace {

using dataset::DatasetColumn;
using dataset::Encoding;

// A row given as optional texts (nullopt = null).
struct Cells : DatasetRowSource {
  // One entry per column. An empty optional is a null, and Value reports it as an empty view.
  std::vector<std::optional<std::string>> values;
  bool IsNull(size_t c) const override { return !values[c].has_value(); }
  std::string_view Value(size_t c) const override {
    return values[c] ? std::string_view(*values[c]) : std::string_view();
  }
};

// A row as the reader delivered it, tagged with the index of its table.
struct SeenRow {
  int table;
  std::vector<std::optional<std::string>> values;
};

// Records everything the reader hands out, in order.
struct Recorder : DatasetVisitor {
  std::vector<SeenRow> rows;
  std::vector<std::string> events;
  // Copies every cell out of the row and logs "rowN", so the order of rows relative to detail
  // begin and end can be checked.
  bool Row(int table, const DatasetRow& row) override {
    SeenRow seen{table, {}};
    for (size_t c = 0; c < row.ColumnCount(); ++c) {
      if (row.IsNull(c)) {
        seen.values.emplace_back(std::nullopt);
      } else {
        seen.values.emplace_back(std::string(row.Value(c)));
      }
    }
    rows.push_back(std::move(seen));
    events.push_back("row" + std::to_string(table));
    return true;
  }
  // Detail lists are logged as "beginN" and "endN" with the detail table's index.
  bool BeginDetail(int table) override {
    events.push_back("begin" + std::to_string(table));
    return true;
  }
  bool EndDetail(int table) override {
    events.push_back("end" + std::to_string(table));
    return true;
  }
};

// The encoding is derived from the field type with the same rule the codec test uses.
DatasetColumn Col(std::string name, int type, int size = 0) {
  return {std::move(name), type, size, dataset::EncodingForType(type)};
}

class TempFolder {
 public:
  // mkdtemp writes the generated name into pattern, which is kept. The destructor removes the
  // folder with its contents and ignores errors.
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "scr-ds-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path operator/(const char* name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// PackValue succeeds only when unpacking returns the very same text. Otherwise it returns false
// and leaves the buffer empty, and such texts still round-trip through files, as the next test
// shows.
TEST(DatasetValueCodec, CanonicalTextsArePackedAndComeBackExactly) {
  struct Case {
    int type;
    std::string text;
    bool packed;  // whether the packed form reproduces the text
  };
  // Non-canonical forms are refused: "007" and "+5" would come back as "7" and "5", "1.50" as
  // "1.5", and 2024-02-30 is not a real date. The 32- and 64-bit integer extremes and four-digit
  // year limits do pack.
  const std::vector<Case> cases = {
      {kFtInteger, "0", true},
      {kFtInteger, "-2147483648", true},
      {kFtLargeint, "9223372036854775807", true},
      {kFtLargeint, "-9223372036854775808", true},
      {kFtSmallint, "007", false},  // leading zeros would be lost
      {kFtInteger, "+5", false},
      {kFtInteger, "12abc", false},  // SQLite keeps any text in any column
      {kFtBoolean, "True", true},
      {kFtBoolean, "False", true},
      {kFtBoolean, "true", false},
      {kFtFloat, "1.5", true},
      {kFtFloat, "3.14159265358979", true},
      {kFtFloat, "1E20", true},
      {kFtFloat, "-2.5E-10", true},
      {kFtFloat, "1.50", false},
      {kFtDate, "2024-01-05", true},
      {kFtDate, "1899-12-30", true},
      {kFtDate, "0001-01-01", true},
      {kFtDate, "9999-12-31", true},
      {kFtDate, "2024-02-30", false},  // would become 2024-03-01
      {kFtDate, "05/01/2024", false},
      {kFtTime, "00:00:00", true},
      {kFtTime, "23:59:59", true},
      {kFtTime, "24:00:00", true},
      {kFtTime, "10:20", false},
      {kFtDateTime, "2024-01-05 10:20:30", true},
      {kFtDateTime, "1969-12-31 23:59:59", true},
      {kFtTimeStamp, "2024-01-05T10:20:30", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.text);
    const Encoding enc = dataset::EncodingForType(c.type);
    std::string packed;
    EXPECT_EQ(dataset::PackValue(enc, c.text, packed), c.packed);
    if (!c.packed) {
      EXPECT_TRUE(packed.empty());
      continue;
    }
    // Floats are exempt from the size check. Every other packed value must be no longer than its
    // text.
    if (enc != Encoding::kFloat) {
      EXPECT_LE(packed.size(), c.text.size());
    }
    size_t pos = 0;
    std::string out;
    std::string_view view;
    bool isView = true;
    // Every packed case must be rebuilt into out rather than handed back as a view, and pos must
    // end exactly after the value.
    ASSERT_TRUE(dataset::UnpackValue(enc, packed, pos, out, view, isView));
    EXPECT_FALSE(isView);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(pos, packed.size());
  }
}

// One column of every field type; the rows hold typical values, texts that do not
// pack, empty values and nulls. Whatever went in must come out byte for byte.
TEST(DatasetFile, EveryFieldTypeRoundTripsExactlyThroughAFile) {
  // Sizes are type + 1, so each column has a distinct nonzero size to check on the way back.
  std::vector<DatasetColumn> columns;
  for (int type = 0; type < kFieldTypeCount; ++type) {
    columns.push_back(Col(std::string(FieldTypeName(type)), type, type + 1));
  }
  std::string blob;
  for (int i = 0; i < 300; ++i) blob.push_back(static_cast<char>(i));
  // Variant 0 is a typical value, 1 a text that does not pack ("0042", "yes", "2024-1-5"), 2 a
  // null and 3 an empty string. Binary types get 300 bytes (0 to 255, then 0 to 43) or a two-byte
  // value holding a zero byte.
  const auto sample = [&](int type, int variant) -> std::optional<std::string> {
    if (variant == 2) return std::nullopt;
    if (variant == 3) return std::string();
    if (IsBinaryFieldType(type)) return variant == 0 ? blob : std::string("\0\xff", 2);
    switch (dataset::EncodingForType(type)) {
      case Encoding::kInteger:
        return variant == 0 ? "-42" : "0042";
      case Encoding::kBoolean:
        return variant == 0 ? "True" : "yes";
      case Encoding::kFloat:
        return variant == 0 ? "-0.125" : "NaN?";
      case Encoding::kDate:
        return variant == 0 ? "2024-01-05" : "2024-1-5";
      case Encoding::kTime:
        return variant == 0 ? "10:20:30" : "10:20:30.5";
      case Encoding::kDateTime:
        return variant == 0 ? "2024-01-05 10:20:30" : "2024-01-05";
      default:
        return variant == 0 ? "text 'quoted' <b>&amp;\t\r\n 中文" : "12345.678900000001";
    }
  };
  // Row v holds variant v in every column, so each row tests one kind of value across all types.
  std::vector<Cells> rows(4);
  for (int variant = 0; variant < 4; ++variant) {
    for (int type = 0; type < kFieldTypeCount; ++type) {
      rows[variant].values.push_back(sample(type, variant));
    }
  }

  TempFolder folder;
  DatasetWriter writer;
  ASSERT_EQ(writer.AddTable("every type"), 0);
  ASSERT_TRUE(writer.SetColumns(0, columns));
  // Columns are set before Open. After Finish, BytesWritten must equal the file's size.
  ASSERT_TRUE(writer.Open(folder / "all.dat"));
  for (const Cells& row : rows) ASSERT_TRUE(writer.WriteRow(row)) << writer.Error();
  ASSERT_TRUE(writer.Finish()) << writer.Error();
  EXPECT_EQ(writer.BytesWritten(), std::filesystem::file_size(folder / "all.dat"));

  DatasetReader reader;
  ASSERT_TRUE(reader.OpenFile(folder / "all.dat")) << reader.Error();
  EXPECT_FALSE(reader.Nested());
  // A single-table dataset is written as version 1 and is not nested.
  EXPECT_EQ(reader.Version(), 1);
  EXPECT_EQ(reader.RootRowCount(), 4u);
  ASSERT_EQ(reader.Tables().size(), 1u);
  EXPECT_EQ(reader.Tables()[0].name, "every type");
  const auto& read = reader.Tables()[0].columns;
  ASSERT_EQ(read.size(), columns.size());
  for (size_t c = 0; c < read.size(); ++c) {
    EXPECT_EQ(read[c].name, columns[c].name);
    EXPECT_EQ(read[c].type, columns[c].type);
    EXPECT_EQ(read[c].size, columns[c].size);
  }
  Recorder recorder;
  ASSERT_TRUE(reader.Read(recorder)) << reader.Error();
  ASSERT_EQ(recorder.rows.size(), rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    for (int type = 0; type < kFieldTypeCount; ++type) {
      SCOPED_TRACE("row " + std::to_string(r) + " type " + std::to_string(type));
      // Comparing the optionals checks null against empty as well as the bytes.
      EXPECT_EQ(recorder.rows[r].values[type], rows[r].values[type]);
    }
  }
}

TEST(DatasetFile, LargeObjectsAndManyRowsStreamThroughTheFile) {
  // Only row 7 carries the 5 MiB + 7 byte blob. The other rows hold blobs of 0 to 4 bytes, and the
  // memo is null whenever i % 3 == 0.
  std::string big(5 * 1024 * 1024 + 7, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) >> 3);
  TempFolder folder;
  DatasetWriter writer;
  writer.AddTable("lob");
  writer.SetColumns(0, {Col("ID", kFtInteger, 4), Col("DATA", kFtBlob), Col("MEMO", kFtMemo)});
  ASSERT_TRUE(writer.Open(folder / "lob.dat"));
  Cells row;
  const int kRows = 20000;
  for (int i = 0; i < kRows; ++i) {
    row.values = {std::to_string(i), i == 7 ? big : std::string(i % 5, 'x'),
                  i % 3 ? std::optional<std::string>("memo " + std::to_string(i)) : std::nullopt};
    ASSERT_TRUE(writer.WriteRow(row));
  }
  ASSERT_TRUE(writer.Finish());

  struct Checker : DatasetVisitor {
    const std::string* big;
    int next = 0;
    bool ok = true;
    // A mismatch turns ok false for good, and Row returns it. next records how far reading got,
    // for the failure message.
    bool Row(int, const DatasetRow& r) override {
      ok = ok && r.Value(0) == std::to_string(next);
      ok = ok && (next == 7 ? r.Value(1) == *big : r.Value(1) == std::string(next % 5, 'x'));
      ok = ok && (next % 3 ? r.Value(2) == "memo " + std::to_string(next) : r.IsNull(2));
      ++next;
      return ok;
    }
  } checker;
  checker.big = &big;
  DatasetReader reader;
  ASSERT_TRUE(reader.OpenFile(folder / "lob.dat"));
  ASSERT_TRUE(reader.Read(checker)) << reader.Error() << " at row " << checker.next;
  EXPECT_EQ(checker.next, kRows);
}

// Finish with no rows must still write the table and its column list.
TEST(DatasetFile, AnEmptyResultKeepsItsColumns) {
  std::string bytes;
  DatasetWriter writer;
  writer.AddTable("t");
  writer.SetColumns(0, {Col("A", kFtString, 11), Col("B", kFtDate, 4)});
  // OpenMemory writes into bytes, which reader.Open later reads directly.
  ASSERT_TRUE(writer.OpenMemory(bytes));
  ASSERT_TRUE(writer.Finish());
  DatasetReader reader;
  ASSERT_TRUE(reader.Open(bytes));
  EXPECT_EQ(reader.RootRowCount(), 0u);
  ASSERT_EQ(reader.Tables()[0].columns.size(), 2u);
  EXPECT_EQ(reader.Tables()[0].columns[1].name, "B");
  Recorder recorder;
  EXPECT_TRUE(reader.Read(recorder));
  EXPECT_TRUE(recorder.rows.empty());
}

// Three levels: orders (root) -> lines -> notes, and orders -> payments. The
// second order has no lines; details not opened are written as empty lists.
TEST(DatasetFile, NestedDetailsFollowTheirMasterRows) {
  std::string bytes;
  DatasetWriter writer;
  writer.AddTable("orders");
  writer.AddTable("lines", 0, "ORDER_ID");
  writer.AddTable("payments", 0, "ORDER_ID");
  writer.AddTable("notes", 1, "ORDER_ID;LINE_NO");
  writer.SetColumns(0, {Col("ORDER_ID", kFtInteger)});
  // Payments gets its columns now. Lines and notes get theirs after rows already exist in the
  // file.
  writer.SetColumns(2, {Col("AMOUNT", kFtBCD)});
  ASSERT_TRUE(writer.OpenMemory(bytes));
  Cells row;
  row.values = {"1"};
  ASSERT_TRUE(writer.WriteRow(row));
  // Opens the lines of the order just written. Rows until the matching EndDetail belong to it.
  ASSERT_TRUE(writer.BeginDetail(1));
  // The columns of a detail may follow its first query.
  ASSERT_TRUE(writer.SetColumns(1, {Col("LINE_NO", kFtInteger), Col("ITEM", kFtString, 21)}));
  writer.SetColumns(3, {Col("NOTE", kFtMemo)});
  row.values = {"1", "pen"};
  ASSERT_TRUE(writer.WriteRow(row));
  ASSERT_TRUE(writer.BeginDetail(3));
  row.values = {"blue"};
  ASSERT_TRUE(writer.WriteRow(row));
  row.values = {std::nullopt};
  ASSERT_TRUE(writer.WriteRow(row));
  // Closes the innermost open list (the notes), so the next row is another line.
  ASSERT_TRUE(writer.EndDetail());
  row.values = {"2", "ink"};
  ASSERT_TRUE(writer.WriteRow(row));  // its notes list is left out: empty
  // Closes the lines, so BeginDetail(2) then opens payments for the same order.
  ASSERT_TRUE(writer.EndDetail());
  ASSERT_TRUE(writer.BeginDetail(2));
  row.values = {"10.50"};
  ASSERT_TRUE(writer.WriteRow(row));
  ASSERT_TRUE(writer.EndDetail());
  row.values = {"2"};
  ASSERT_TRUE(writer.WriteRow(row));  // no lines, no payments
  row.values = {"3"};
  ASSERT_TRUE(writer.WriteRow(row));
  ASSERT_TRUE(writer.BeginDetail(2));
  row.values = {"7"};
  ASSERT_TRUE(writer.WriteRow(row));
  ASSERT_TRUE(writer.Finish());  // closes the open payments list

  DatasetReader reader;
  ASSERT_TRUE(reader.Open(bytes)) << reader.Error();
  EXPECT_TRUE(reader.Nested());
  const auto& tables = reader.Tables();
  ASSERT_EQ(tables.size(), 4u);
  // details lists each table's children in the order they were added.
  EXPECT_EQ(tables[0].details, (std::vector<int>{1, 2}));
  EXPECT_EQ(tables[1].details, (std::vector<int>{3}));
  EXPECT_EQ(tables[3].linkFields, "ORDER_ID;LINE_NO");
  EXPECT_EQ(tables[3].master, 1);
  // rowCount counts across all masters: two lines and two notes in total.
  EXPECT_EQ(tables[1].rowCount, 2u);
  EXPECT_EQ(tables[3].rowCount, 2u);
  Recorder recorder;
  ASSERT_TRUE(reader.Read(recorder)) << reader.Error();
  // Every master row gets a begin and end pair for each of its detail tables, even one never
  // opened. Order 2, for example, yields "begin1", "end1", "begin2", "end2".
  const std::vector<std::string> expected = {
      "row0", "begin1", "row1",   "begin3", "row3",   "row3", "end3",   "row1", "begin3",
      "end3", "end1",   "begin2", "row2",   "end2",   "row0", "begin1", "end1", "begin2",
      "end2", "row0",   "begin1", "end1",   "begin2", "row2", "end2"};
  EXPECT_EQ(recorder.events, expected);
  // Rows 2 and 3 are the two notes and row 5 is order 1's payment, whose BCD text comes back
  // unchanged.
  EXPECT_EQ(recorder.rows[2].values[0], "blue");
  EXPECT_EQ(recorder.rows[3].values[0], std::nullopt);
  EXPECT_EQ(recorder.rows[5].values[0], "10.50");
}

TEST(DatasetWriter, RefusesMisuse) {
  std::string bytes;
  DatasetWriter writer;
  // A detail before the root, a second root and an unknown master are refused with -1. A refused
  // call uses no index, so the detail gets 1.
  EXPECT_EQ(writer.AddTable("detail first", 0), -1);
  EXPECT_EQ(writer.AddTable("root"), 0);
  EXPECT_EQ(writer.AddTable("second root"), -1);
  EXPECT_EQ(writer.AddTable("detail", 0), 1);
  EXPECT_EQ(writer.AddTable("bad master", 5), -1);
  ASSERT_TRUE(writer.OpenMemory(bytes));
  Cells row;
  row.values = {"x"};
  // Writing requires the root's columns, and the failure leaves a message in Error.
  EXPECT_FALSE(writer.WriteRow(row));  // no columns yet
  EXPECT_FALSE(writer.Error().empty());

  DatasetWriter second;
  second.AddTable("root");
  second.AddTable("detail", 0);
  second.SetColumns(0, {Col("A", kFtString)});
  second.SetColumns(1, {Col("B", kFtString)});
  ASSERT_TRUE(second.OpenMemory(bytes));
  // A detail list needs a master row to attach to.
  EXPECT_FALSE(second.BeginDetail(1));  // no master row yet
  DatasetWriter third;
  third.AddTable("root");
  third.SetColumns(0, {Col("A", kFtString)});
  ASSERT_TRUE(third.OpenMemory(bytes));
  ASSERT_TRUE(third.WriteRow(row));
  // A table's columns are fixed once it has a row, and EndDetail fails with no detail open.
  EXPECT_FALSE(third.SetColumns(0, {Col("A", kFtInteger)}));  // after the first row
  EXPECT_FALSE(third.EndDetail());
}

// A writer destroyed without Finish must remove its partial file.
TEST(DatasetWriter, AFailedFileIsRemoved) {
  TempFolder folder;
  {
    DatasetWriter writer;
    writer.AddTable("t");
    writer.SetColumns(0, {Col("A", kFtString)});
    ASSERT_TRUE(writer.Open(folder / "unfinished.dat"));
    Cells row;
    row.values = {"x"};
    // The result is not checked; only the removal on destruction matters here.
    writer.WriteRow(row);
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "unfinished.dat"));
  DatasetWriter writer;
  writer.AddTable("t");
  // Open fails when the folder does not exist, and the message names the cause.
  EXPECT_FALSE(writer.Open(folder / "missing-folder" / "x.dat"));
  EXPECT_NE(writer.Error().find("cannot create"), std::string::npos);
}

// Three masters, each with one detail row holding a two-byte blob and a float, make six rows. The
// calls are unchecked because the damage test's first block asserts that the result reads back.
std::string SmallNestedFile() {
  std::string bytes;
  DatasetWriter writer;
  writer.AddTable("m");
  writer.AddTable("d", 0, "K");
  writer.SetColumns(0, {Col("K", kFtInteger), Col("T", kFtString), Col("D", kFtDateTime)});
  writer.SetColumns(1, {Col("V", kFtBlob), Col("F", kFtFloat)});
  writer.OpenMemory(bytes);
  Cells master;
  Cells detail;
  for (int i = 0; i < 3; ++i) {
    master.values = {std::to_string(i), "t" + std::to_string(i), "2024-01-05 10:20:30"};
    writer.WriteRow(master);
    writer.BeginDetail(1);
    detail.values = {std::string("\x01\x02", 2), "0.5"};
    writer.WriteRow(detail);
    writer.EndDetail();
  }
  writer.Finish();
  return bytes;
}

// Every truncation and every single corrupted byte is either refused or read as
// some dataset; nothing reads outside the bytes (run under the sanitizers too).
TEST(DatasetReader, DamagedInputIsRefusedWithoutCrashing) {
  const std::string good = SmallNestedFile();
  {
    DatasetReader reader;
    Recorder recorder;
    ASSERT_TRUE(reader.Open(good));
    ASSERT_TRUE(reader.Read(recorder));
    EXPECT_EQ(recorder.rows.size(), 6u);
  }
  // Every strict prefix must fail in Open or in Read.
  for (size_t n = 0; n < good.size(); ++n) {
    DatasetReader reader;
    Recorder recorder;
    EXPECT_FALSE(reader.Open(std::string_view(good).substr(0, n)) && reader.Read(recorder))
        << "prefix " << n;
  }
  size_t refused = 0;
  for (size_t i = 0; i < good.size(); ++i) {
    // Each byte is flipped three ways: lowest bit, highest bit and all bits.
    for (const unsigned char flip : {0x01, 0x80, 0xFF}) {
      std::string bad = good;
      bad[i] = static_cast<char>(bad[i] ^ flip);
      DatasetReader reader;
      Recorder recorder;
      // A damaged file may still read as some dataset. Only a refused one must carry an error
      // message.
      if (!(reader.Open(bad) && reader.Read(recorder))) {
        ++refused;
        EXPECT_FALSE(reader.Error().empty());
      }
    }
  }
  // Refusals must outnumber bytes, so on average more than one of the three flips per byte is
  // caught.
  EXPECT_GT(refused, good.size());
  std::string future = good;
  // Byte 4 holds the version. Version 2 is refused with a message naming it.
  future[4] = 2;
  DatasetReader reader;
  EXPECT_FALSE(reader.Open(future));
  EXPECT_NE(reader.Error().find("version 2"), std::string::npos);
  EXPECT_FALSE(reader.OpenFile("/nonexistent/file.dat"));
}

}  // namespace
}  // namespace scr
