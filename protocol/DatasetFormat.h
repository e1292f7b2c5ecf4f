#pragma once
// Constants, the table description and the value codecs of our dataset file, the
// file a packaged answer (SELECT_PACKAGE, SELECT_PRD) carries. The layout is
// described in docs/dataset-format.md; DatasetWriter writes it, DatasetReader reads it.
//
// Every value is kept exactly as the database layer hands it out (DbResultSet's
// stored value: normalised text, raw bytes for binary columns). Values of numeric,
// boolean and date/time columns are packed when their text is in the canonical
// form the packing reproduces; any other text is kept as text, so reading back
// always gives the very bytes that were written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scr::dataset {

inline constexpr char kMagic[4] = {'S', 'D', 'S', 'T'};
inline constexpr char kEndMagic[4] = {'S', 'D', 'S', 'E'};
inline constexpr uint16_t kVersion = 1;
inline constexpr size_t kHeaderSize = 16;   // magic, version, flags, schema offset
inline constexpr uint16_t kFlagNested = 1;  // the root table has detail tables

inline constexpr uint8_t kEndOfRows = 0;
inline constexpr uint8_t kRowFollows = 1;

// Two bits per cell, four cells per byte, first column in the low bits.
enum CellState : uint8_t {
  kCellNull = 0,
  kCellPacked = 1,  // the column's encoding
  kCellText = 2,    // the value's bytes as they are (a text the packing would not reproduce)
};

// How the packed form of a column's values looks; chosen from the field type.
enum class Encoding : uint8_t {
  kText = 0,      // length, bytes
  kBytes = 1,     // length, raw bytes (binary columns and large objects)
  kInteger = 2,   // zig-zag varint of the decimal value
  kBoolean = 3,   // one byte, 1 "True" / 0 "False"
  kFloat = 4,     // 8 bytes IEEE 754 double, little-endian, printed with 15 digits
  kDate = 5,      // zig-zag varint: days since 1970-01-01 ("YYYY-MM-DD")
  kTime = 6,      // varint: seconds since midnight ("HH:MM:SS")
  kDateTime = 7,  // zig-zag varint: seconds since 1970-01-01 00:00:00
};
inline constexpr uint8_t kLastEncoding = 7;

Encoding EncodingForType(int fieldType);

// Bounds a reader applies to a file it did not write.
inline constexpr size_t kMaxTables = 256;
inline constexpr size_t kMaxColumns = 32767;

struct DatasetColumn {
  std::string name;
  int type = 0;  // field type code 0..37
  int size = 0;  // data size in bytes as the database layer reports it
  Encoding encoding = Encoding::kText;
};

// One table of the file. The first table is the root; every other one is a detail
// of an earlier table (master < own index), and each row of the master carries
// one list of its detail rows per detail table, in the order of details.
struct DatasetTable {
  std::string name;
  std::string linkFields;  // master fields the detail rows follow (empty for the root)
  int master = -1;
  std::vector<DatasetColumn> columns;
  std::vector<int> details;
  uint64_t rowCount = 0;  // rows of this table in the whole file
};

// Variable-length unsigned integers, 7 bits per byte, low group first.
void AppendVarint(std::string& out, uint64_t value);
// Reads one varint at pos; false when it runs past the end or over 10 bytes.
bool ReadVarint(std::string_view in, size_t& pos, uint64_t& value);

// Appends the packed form of text; false (nothing appended) when unpacking would
// not give text back byte for byte. Text and byte encodings always succeed.
bool PackValue(Encoding encoding, std::string_view text, std::string& out);
// Reads one packed value at pos and appends its text; false on malformed input.
// Text and byte values are returned as a view into in (nothing appended).
bool UnpackValue(Encoding encoding, std::string_view in, size_t& pos, std::string& out,
                 std::string_view& view, bool& isView);

}  // namespace scr::dataset
