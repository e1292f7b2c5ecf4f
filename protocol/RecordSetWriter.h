#pragma once
// Writes the recordset of a query into a TResultInfo's lines, straight into the
// text that is compressed (layout and row element rules: ResultInfo.h); a large
// recordset goes to the compressor segment by segment while it is written. Usage:
// AddColumn per column; then per row BeginRow, AddValue per column in column
// order, EndRow; then Finish, which puts the row count and the structure in front
// of the rows. A recordset without rows writes nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scr {

class TResultInfo;

// The element name of a column's value in a row: the name itself when it can stand
// as a tag name the scanner reads back whole; otherwise characters that cannot
// become "_", and a name that does not begin with a letter, "_", ":" or a non-ASCII
// character gets a "_" in front. Readers match row elements by this name.
std::string RowTagFor(std::string_view name);

class RecordSetWriter {
 public:
  explicit RecordSetWriter(TResultInfo& info);

  // name as the database gives it (UTF-8), type code 0..37, data size in bytes.
  void AddColumn(std::string_view name, int type, int64_t size);
  size_t ColumnCount() const { return columns_.size(); }
  // A column's type and size as the rows so far tell them (for columns whose
  // type the database knows only from the values); later rows use the new type.
  void UpdateColumn(size_t col, int type, int64_t size);

  void BeginRow();
  // The value of the next column: null flag and the database layer's text form
  // (UTF-8; the bytes for binary types), written by the value text rules.
  void AddValue(bool isNull, std::string_view text);
  void EndRow();

  void Finish();

  int64_t RowCount() const { return rows_; }

  // The value text rules: "null" for a null; text types (1, 16, 18, 23, 24) with
  // "&l&t;" and "&g&t;" turned into "<" and ">"; dates (9) "YYYY-MM-DD", times (10)
  // "HH:MM:SS", date and time (11) "YYYY-MM-DD HH:MM:SS" from the usual text forms
  // (fractions and zones dropped); booleans (5) "True"/"False"; binary types as
  // upper-case hexadecimal; other types as given; an empty non-null text is empty
  // for types 0, 1, 9, 10, 11, 16, 18, 23, 24, 28, 32 and "null" for the others.
  // Appends the UTF-8 value text, unescaped.
  static void AppendValueText(std::string& out, int type, bool isNull, std::string_view text);

 private:
  struct Column {
    std::string name;  // UTF-8, as given
    std::string tag;   // GB18030, usable as a tag name
    int type = 0;
    int64_t size = 0;
    bool firstRowNull = false;
  };

  TResultInfo& info_;
  std::vector<Column> columns_;
  size_t rowsStart_;
  size_t next_ = 0;  // column of the next AddValue
  int64_t rows_ = 0;
  std::string scratch_;
};

}  // namespace scr
