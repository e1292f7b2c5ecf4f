/*
 * Opens a dataset from bytes or from a read-only memory map of a file, checking the header, the
 * end mark and the whole table description before any row. Read then walks the rows depth first,
 * each master row followed by one list per detail table. ReadList and ReadRow share the cursor
 * pos_ and fill one reusable DatasetRow per table, which they hand to the visitor. Read finally
 * compares the rows counted per table with the counts in the description.
 */
#include "protocol/DatasetReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace scr {

using dataset::DatasetColumn;
using dataset::DatasetTable;

// A read-only mapping of a whole file.
class DatasetReader::Mapping {
 public:
  ~Mapping() {
    if (data_ != nullptr) ::munmap(data_, size_);
  }
  bool Map(const std::filesystem::path& file, std::string& error) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = "cannot open " + file.string() + ": " + std::strerror(errno);
      return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    // An empty file maps nothing and still succeeds; its empty bytes then fail Open as not a
    // dataset file.
    if (ok && st.st_size > 0) {
      size_ = static_cast<size_t>(st.st_size);
      void* data = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      ok = data != MAP_FAILED;
      if (ok) data_ = data;
    }
    if (!ok) error = "cannot read " + file.string() + ": " + std::strerror(errno);
    ::close(fd);
    return ok;
  }
  std::string_view Bytes() const {
    return data_ == nullptr ? std::string_view()
                            : std::string_view(static_cast<char*>(data_), size_);
  }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};

namespace {

uint64_t GetU64(std::string_view in, size_t at) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i)
    v |= static_cast<uint64_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
  return v;
}

bool GetString(std::string_view in, size_t& pos, std::string& out) {
  uint64_t size = 0;
  // The length is compared with the bytes left instead of being added to pos, so a huge length
  // cannot wrap around.
  if (!dataset::ReadVarint(in, pos, size) || size > in.size() - pos) return false;
  out.assign(in.substr(pos, size));
  pos += size;
  return true;
}

}  // namespace

DatasetReader::DatasetReader() = default;
DatasetReader::~DatasetReader() = default;

bool DatasetReader::Fail(std::string message) {
  error_ = std::move(message);
  return false;
}

bool DatasetReader::OpenFile(const std::filesystem::path& file) {
  auto mapping = std::make_unique<Mapping>();
  error_.clear();
  if (!mapping->Map(file, error_)) return false;
  mapping_ = std::move(mapping);
  return Open(mapping_->Bytes());
}

bool DatasetReader::Open(std::string_view bytes) {
  bytes_ = bytes;
  tables_.clear();
  rows_.clear();
  error_.clear();
  // At least the 16-byte header and the 4-byte end mark must be present, so the fixed reads below
  // stay within bytes.
  if (bytes.size() < dataset::kHeaderSize + sizeof dataset::kEndMagic ||
      std::memcmp(bytes.data(), dataset::kMagic, sizeof dataset::kMagic) != 0) {
    return Fail("not a dataset file");
  }
  version_ =
      static_cast<uint16_t>(static_cast<uint8_t>(bytes[4]) | (static_cast<uint8_t>(bytes[5]) << 8));
  if (version_ != dataset::kVersion) {
    return Fail("dataset version " + std::to_string(version_) + " is not supported");
  }
  const uint16_t flags =
      static_cast<uint16_t>(static_cast<uint8_t>(bytes[6]) | (static_cast<uint8_t>(bytes[7]) << 8));
  nested_ = (flags & dataset::kFlagNested) != 0;
  schemaOffset_ = GetU64(bytes, 8);
  if (std::memcmp(bytes.data() + bytes.size() - sizeof dataset::kEndMagic, dataset::kEndMagic,
                  sizeof dataset::kEndMagic) != 0) {
    return Fail("the dataset file is incomplete");
  }
  // The root list needs at least its end-of-rows byte, so the description starts no earlier than
  // offset 17 and ends before the end mark.
  if (schemaOffset_ < dataset::kHeaderSize + 1 ||
      schemaOffset_ > bytes.size() - sizeof dataset::kEndMagic) {
    return Fail("the dataset file is damaged (table description)");
  }
  if (!ReadSchema(static_cast<size_t>(schemaOffset_))) {
    // Clearing the tables makes Read fail with this error instead of using a half-read
    // description.
    tables_.clear();
    return false;
  }
  // The nested flag must agree with whether the root actually has detail tables.
  if (nested_ != !tables_[0].details.empty()) return Fail("the dataset file is damaged (flags)");
  // One row buffer per table lets a master row stay intact while its detail rows are read into
  // their own buffers.
  rows_.resize(tables_.size());
  return true;
}

bool DatasetReader::ReadSchema(size_t pos) {
  // The description must end exactly at the end mark; the final check compares pos with this
  // shortened view.
  const std::string_view in = bytes_.substr(0, bytes_.size() - sizeof dataset::kEndMagic);
  const auto damaged = [this] { return Fail("the dataset file is damaged (table description)"); };
  uint64_t tableCount = 0;
  if (!dataset::ReadVarint(in, pos, tableCount) || tableCount == 0 ||
      tableCount > dataset::kMaxTables) {
    return damaged();
  }
  tables_.resize(tableCount);
  for (size_t t = 0; t < tableCount; ++t) {
    DatasetTable& table = tables_[t];
    uint64_t master = 0;
    uint64_t columns = 0;
    if (!GetString(in, pos, table.name) || !GetString(in, pos, table.linkFields) ||
        !dataset::ReadVarint(in, pos, master) || !dataset::ReadVarint(in, pos, table.rowCount) ||
        !dataset::ReadVarint(in, pos, columns)) {
      return damaged();
    }
    // The root has no master; every other table hangs below an earlier one.
    if ((t == 0) != (master == 0) || master > t || columns > dataset::kMaxColumns ||
        columns > in.size() - pos) {
      return damaged();
    }
    table.master = static_cast<int>(master) - 1;
    // Details are appended in table order, so each master lists them in ascending order, which is
    // the order the rows carry their lists.
    if (table.master >= 0) tables_[table.master].details.push_back(static_cast<int>(t));
    table.columns.resize(columns);
    for (DatasetColumn& c : table.columns) {
      uint64_t type = 0;
      uint64_t size = 0;
      if (!GetString(in, pos, c.name) || !dataset::ReadVarint(in, pos, type) ||
          !dataset::ReadVarint(in, pos, size) || pos >= in.size()) {
        return damaged();
      }
      const uint8_t encoding = static_cast<uint8_t>(in[pos++]);
      // Type codes above 37 are unknown, and sizes must fit an int.
      if (type > 37 || size > 0x7FFFFFFF || encoding > dataset::kLastEncoding) return damaged();
      c.type = static_cast<int>(type);
      c.size = static_cast<int>(size);
      c.encoding = static_cast<dataset::Encoding>(encoding);
    }
  }
  if (pos != in.size()) return damaged();
  return true;
}

bool DatasetReader::Read(DatasetVisitor& visitor) {
  if (tables_.empty()) return Fail(error_.empty() ? "the dataset is not open" : error_);
  pos_ = dataset::kHeaderSize;
  // Counts start at zero on every call, so Read may run again over the same bytes.
  std::vector<uint64_t> counts(tables_.size(), 0);
  if (!ReadList(0, visitor, counts)) return false;
  // The root list must end exactly where the description begins.
  if (pos_ != schemaOffset_) return Fail("the dataset file is damaged (rows)");
  for (size_t t = 0; t < tables_.size(); ++t) {
    if (counts[t] != tables_[t].rowCount) return Fail("the dataset file is damaged (row count)");
  }
  return true;
}

bool DatasetReader::ReadList(int table, DatasetVisitor& visitor, std::vector<uint64_t>& counts) {
  const std::string_view rows = bytes_.substr(0, schemaOffset_);
  for (;;) {
    if (pos_ >= rows.size()) return Fail("the dataset file is damaged (rows)");
    const uint8_t marker = static_cast<uint8_t>(rows[pos_++]);
    if (marker == dataset::kEndOfRows) return true;
    if (marker != dataset::kRowFollows) return Fail("the dataset file is damaged (rows)");
    // Counting before the row is decoded stops a file with more rows than declared at the first
    // extra row.
    if (++counts[table] > tables_[table].rowCount) {
      return Fail("the dataset file is damaged (row count)");
    }
    if (!ReadRow(table)) return false;
    if (!visitor.Row(table, rows_[table])) return Fail("reading stopped");
    // Recursion depth is bounded by the table tree, at most kMaxTables levels.
    for (const int detail : tables_[table].details) {
      if (!visitor.BeginDetail(detail)) return Fail("reading stopped");
      if (!ReadList(detail, visitor, counts)) return false;
      if (!visitor.EndDetail(detail)) return Fail("reading stopped");
    }
  }
}

bool DatasetReader::ReadRow(int table) {
  const std::string_view in = bytes_.substr(0, schemaOffset_);
  const std::vector<DatasetColumn>& columns = tables_[table].columns;
  DatasetRow& row = rows_[table];
  const size_t n = columns.size();
  // Four states fit in each byte, so five columns take two bytes.
  const size_t stateBytes = (n + 3) / 4;
  if (stateBytes > in.size() - pos_) return Fail("the dataset file is damaged (rows)");
  const std::string_view states = in.substr(pos_, stateBytes);
  pos_ += stateBytes;

  row.values_.assign(n, std::string_view());
  row.nulls_.assign(n, 0);
  row.printed_.clear();
  row.printedEnds_.assign(n, std::string::npos);
  for (size_t c = 0; c < n; ++c) {
    const uint8_t state = (static_cast<uint8_t>(states[c / 4]) >> (2 * (c % 4))) & 3;
    if (state == dataset::kCellNull) {
      row.nulls_[c] = 1;
      continue;
    }
    const dataset::Encoding enc =
        state == dataset::kCellText ? dataset::Encoding::kText : columns[c].encoding;
    bool isView = false;
    // State 3 has no meaning and marks the file as damaged. Text cells decode as length and bytes
    // whatever the column's encoding.
    if (state > dataset::kCellText ||
        !dataset::UnpackValue(enc, in, pos_, row.printed_, row.values_[c], isView)) {
      return Fail("the dataset file is damaged (value)");
    }
    if (!isView) row.printedEnds_[c] = row.printed_.size();
  }
  // Views into printed_ are made once it no longer grows.
  size_t start = 0;
  // Ends are cumulative, so each packed cell starts where the previous one ended. For example, an
  // integer 42, a text cell and a boolean give printed_ "42True" with ends 2, npos and 6, hence
  // views "42" and "True".
  for (size_t c = 0; c < n; ++c) {
    if (row.printedEnds_[c] == std::string::npos) continue;
    row.values_[c] = std::string_view(row.printed_).substr(start, row.printedEnds_[c] - start);
    start = row.printedEnds_[c];
  }
  return true;
}

}  // namespace scr
