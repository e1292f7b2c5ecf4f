/*
 * Writes a dataset file to disk or into a string. Tables and their columns are declared first;
 * Open or OpenMemory then writes the header. Rows arrive through WriteRow, with BeginDetail and
 * EndDetail nesting detail lists under the current row. Finish closes every open list, appends the
 * table description and stores its offset in the header. Rows collect in buffer_, which goes to
 * the file once it reaches kFlushAt; levels_ is a stack of open lists, one per nesting depth. The
 * first failure stays in error_, and every later call then fails.
 */
#include "protocol/DatasetWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace scr {

using dataset::DatasetColumn;
using dataset::DatasetTable;

namespace {

constexpr size_t kFlushAt = 256 * 1024;
// Values at least this long go to the file without passing through the buffer.
constexpr size_t kDirectValue = 64 * 1024;

void PutU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void PutU64At(char* at, uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<char>(v >> (8 * i));
}

void PutString(std::string& out, std::string_view text) {
  dataset::AppendVarint(out, text.size());
  out.append(text);
}

// Repeats until every byte is written, since write may take only part, and retries when a signal
// interrupts it.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

class ResultSetRow : public DatasetRowSource {
 public:
  ResultSetRow(const DbResultSet& result, size_t row) : result_(result), row_(row) {}
  bool IsNull(size_t column) const override { return result_.IsNull(row_, column); }
  std::string_view Value(size_t column) const override { return result_.Value(row_, column); }

 private:
  const DbResultSet& result_;
  size_t row_;
};

}  // namespace

DatasetWriter::DatasetWriter() = default;

DatasetWriter::~DatasetWriter() {
  // Finish closes the file and sets fd_ to -1, so a descriptor still open here belongs to a file
  // Finish did not complete.
  if (fd_ >= 0) {
    ::close(fd_);
    // An unfinished file is not a dataset; leave nothing behind that looks like one.
    if (!finished_) {
      std::error_code ec;
      std::filesystem::remove(file_, ec);
    }
  }
}

int DatasetWriter::AddTable(std::string name, int master, std::string linkFields) {
  if (open_) return -1;
  const int index = static_cast<int>(tables_.size());
  // The first table must have no master, and every later one must name an earlier table as master.
  // After AddTable for the root returns 0, a detail of it passes master 0 and gets 1.
  if (index == 0 ? master != -1 : (master < 0 || master >= index)) return -1;
  if (tables_.size() >= dataset::kMaxTables) return -1;
  DatasetTable table;
  table.name = std::move(name);
  table.linkFields = std::move(linkFields);
  table.master = master;
  tables_.push_back(std::move(table));
  columnsSet_.push_back(false);
  if (master >= 0) tables_[master].details.push_back(index);
  return index;
}

bool DatasetWriter::SetColumns(int table, const std::vector<DbColumn>& columns) {
  std::vector<DatasetColumn> converted;
  converted.reserve(columns.size());
  for (const DbColumn& c : columns) {
    converted.push_back({c.name, c.type, c.size, dataset::EncodingForType(c.type)});
  }
  return SetColumns(table, std::move(converted));
}

bool DatasetWriter::SetColumns(int table, std::vector<DatasetColumn> columns) {
  if (table < 0 || table >= static_cast<int>(tables_.size())) return Fail("no such table");
  if (tables_[table].rowCount > 0) return Fail("columns given after the table's first row");
  if (columns.size() > dataset::kMaxColumns) return Fail("too many columns");
  for (DatasetColumn& c : columns) {
    // Unknown type codes become 0, because a reader refuses any code above 37.
    if (c.type < 0 || c.type > 37) c.type = 0;
  }
  tables_[table].columns = std::move(columns);
  columnsSet_[table] = true;
  return true;
}

bool DatasetWriter::Fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return false;
}

bool DatasetWriter::Usable() {
  if (!error_.empty()) return false;
  if (!open_ || finished_) return Fail("the dataset is not open");
  return true;
}

bool DatasetWriter::Open(const std::filesystem::path& file) {
  if (open_) return Fail("already open");
  file_ = file;
  // O_TRUNC replaces an existing file, and the new one is readable only by its owner.
  fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd_ < 0) return Fail("cannot create " + file.string() + ": " + std::strerror(errno));
  return BeginOutput();
}

bool DatasetWriter::OpenMemory(std::string& out) {
  if (open_) return Fail("already open");
  out.clear();
  // In memory mode the whole file stays in buffer_ and is moved into out by Finish.
  memory_ = &out;
  return BeginOutput();
}

bool DatasetWriter::BeginOutput() {
  if (tables_.empty()) return Fail("no table declared");
  open_ = true;
  buffer_.reserve(kFlushAt + 1024);
  buffer_.append(dataset::kMagic, sizeof dataset::kMagic);
  PutU16(buffer_, dataset::kVersion);
  PutU16(buffer_, tables_[0].details.empty() ? 0 : dataset::kFlagNested);
  buffer_.append(8, '\0');  // schema offset, set by Finish
  levels_.push_back({0, false, 0});
  return true;
}

void DatasetWriter::PutBytes(std::string_view bytes) {
  // In file mode, large values bypass the buffer. The buffer is flushed first so the bytes keep
  // their order, and tee_, when set, sees them in that same order.
  if (memory_ == nullptr && bytes.size() >= kDirectValue) {
    if (!Flush()) return;
    if (!WriteAll(fd_, bytes.data(), bytes.size())) {
      Fail("cannot write " + file_.string() + ": " + std::strerror(errno));
      return;
    }
    if (tee_) tee_(bytes);
    written_ += bytes.size();
    return;
  }
  buffer_.append(bytes);
}

bool DatasetWriter::Flush() {
  // In memory mode there is nothing to write, and the result only reports whether an earlier step
  // failed.
  if (memory_ != nullptr || buffer_.empty()) return error_.empty();
  if (!WriteAll(fd_, buffer_.data(), buffer_.size())) {
    return Fail("cannot write " + file_.string() + ": " + std::strerror(errno));
  }
  if (tee_) tee_(buffer_);
  written_ += buffer_.size();
  buffer_.clear();
  return true;
}

// A master row carries one list per detail table. Any list not opened through BeginDetail is
// written here as an empty list, just its end marker.
void DatasetWriter::CloseRowDetails(Level& level) {
  if (!level.hasRow) return;
  const auto& details = tables_[level.table].details;
  for (; level.nextDetail < details.size(); ++level.nextDetail) {
    buffer_.push_back(static_cast<char>(dataset::kEndOfRows));
  }
}

template <typename IsNullFn, typename ValueFn>
bool DatasetWriter::WriteCells(IsNullFn isNull, ValueFn value) {
  if (!Usable()) return false;
  Level& level = levels_.back();
  DatasetTable& table = tables_[level.table];
  if (!columnsSet_[level.table]) return Fail("row before the columns of " + table.name);
  CloseRowDetails(level);

  const size_t columns = table.columns.size();
  cellStates_.assign((columns + 3) / 4, '\0');
  packed_.clear();
  packedEnds_.resize(columns);
  // States precede the values, so small values are packed into a scratch buffer first.
  for (size_t c = 0; c < columns; ++c) {
    uint8_t state = dataset::kCellNull;
    if (!isNull(c)) {
      const dataset::Encoding enc = table.columns[c].encoding;
      const bool plain = enc == dataset::Encoding::kText || enc == dataset::Encoding::kBytes;
      // Text and byte columns are marked packed without packing, since their packed form is a
      // length and the bytes, the same layout kCellText uses. Values that fail PackValue are
      // stored as text.
      state = plain || dataset::PackValue(enc, value(c), packed_) ? dataset::kCellPacked
                                                                  : dataset::kCellText;
      packedEnds_[c] = plain ? std::string::npos : packed_.size();
    }
    // Each column takes two bits: a null first column, a packed second and a text third give 0 | 1
    // << 2 | 2 << 4 = 0x24.
    cellStates_[c / 4] = static_cast<char>(cellStates_[c / 4] | (state << (2 * (c % 4))));
  }
  buffer_.push_back(static_cast<char>(dataset::kRowFollows));
  buffer_.append(cellStates_);
  size_t packedPos = 0;
  for (size_t c = 0; c < columns; ++c) {
    const uint8_t state = (static_cast<uint8_t>(cellStates_[c / 4]) >> (2 * (c % 4))) & 3;
    if (state == dataset::kCellNull) continue;
    if (state == dataset::kCellPacked && packedEnds_[c] != std::string::npos) {
      buffer_.append(packed_, packedPos, packedEnds_[c] - packedPos);
      packedPos = packedEnds_[c];
      continue;
    }
    // Plain and unpackable values are written as length and bytes; large ones go straight to the
    // file through PutBytes.
    const std::string_view v = value(c);
    dataset::AppendVarint(buffer_, v.size());
    PutBytes(v);
  }
  ++table.rowCount;
  level.hasRow = true;
  level.nextDetail = 0;
  if (buffer_.size() >= kFlushAt) Flush();
  // A failed Flush leaves its message in error_, so the result comes from error_ rather than from
  // Flush.
  return error_.empty();
}

bool DatasetWriter::WriteRow(const DatasetRowSource& row) {
  return WriteCells([&](size_t c) { return row.IsNull(c); },
                    [&](size_t c) { return row.Value(c); });
}

bool DatasetWriter::WriteRow(const DbResultSet& result, size_t row) {
  if (!Usable()) return false;
  if (row >= result.RowCount()) return Fail("row out of range");
  // The row must give one value per declared column of the table that the current level writes.
  if (result.ColumnCount() != tables_[levels_.back().table].columns.size()) {
    return Fail("the row's column count differs from the table's");
  }
  return WriteRow(ResultSetRow(result, row));
}

bool DatasetWriter::BeginDetail(int table) {
  if (!Usable()) return false;
  Level& level = levels_.back();
  if (!level.hasRow) return Fail("a detail list needs a master row");
  const auto& details = tables_[level.table].details;
  size_t pos = level.nextDetail;
  while (pos < details.size() && details[pos] != table) ++pos;
  if (pos == details.size()) return Fail("not a detail of the current row, or out of order");
  // Skipped detail tables get empty lists. With details 1, 2 and 3 and none opened yet,
  // BeginDetail(3) writes two end markers, for 1 and 2, and sets nextDetail to 3.
  for (; level.nextDetail < pos; ++level.nextDetail) {
    buffer_.push_back(static_cast<char>(dataset::kEndOfRows));
  }
  level.nextDetail = pos + 1;
  levels_.push_back({table, false, 0});
  return true;
}

bool DatasetWriter::EndDetail() {
  if (!Usable()) return false;
  if (levels_.size() < 2) return Fail("no detail list is open");
  CloseRowDetails(levels_.back());
  buffer_.push_back(static_cast<char>(dataset::kEndOfRows));
  levels_.pop_back();
  return true;
}

void DatasetWriter::WriteSchema() {
  std::string& out = buffer_;
  dataset::AppendVarint(out, tables_.size());
  for (const DatasetTable& t : tables_) {
    PutString(out, t.name);
    PutString(out, t.linkFields);
    // Masters are stored plus one so the root's -1 becomes 0, the form ReadSchema expects;
    // negative sizes are written as 0.
    dataset::AppendVarint(out, static_cast<uint64_t>(t.master + 1));
    dataset::AppendVarint(out, t.rowCount);
    dataset::AppendVarint(out, t.columns.size());
    for (const DatasetColumn& c : t.columns) {
      PutString(out, c.name);
      dataset::AppendVarint(out, static_cast<uint64_t>(c.type));
      dataset::AppendVarint(out, static_cast<uint64_t>(c.size < 0 ? 0 : c.size));
      out.push_back(static_cast<char>(c.encoding));
    }
  }
  out.append(dataset::kEndMagic, sizeof dataset::kEndMagic);
}

bool DatasetWriter::Finish() {
  if (!Usable()) return false;
  while (!levels_.empty()) {
    CloseRowDetails(levels_.back());
    buffer_.push_back(static_cast<char>(dataset::kEndOfRows));
    levels_.pop_back();
  }
  // The offset is taken before the description is appended, so it points at the description's
  // first byte.
  const uint64_t schemaOffset = BytesWritten();
  WriteSchema();
  if (memory_ != nullptr) {
    PutU64At(buffer_.data() + 8, schemaOffset);
    *memory_ = std::move(buffer_);
    buffer_.clear();
    written_ = memory_->size();
    finished_ = true;
    return true;
  }
  if (!Flush()) return false;
  {
    char offset[8];
    PutU64At(offset, schemaOffset);
    // In file mode the header is already on disk, so the offset is written there with pwrite after
    // the last flush.
    if (::pwrite(fd_, offset, sizeof offset, 8) != static_cast<ssize_t>(sizeof offset)) {
      return Fail("cannot write " + file_.string() + ": " + std::strerror(errno));
    }
  }
  const int fd = fd_;
  // fd_ is cleared before close so the destructor never closes it a second time; a failed close
  // removes the file.
  fd_ = -1;
  if (::close(fd) != 0) {
    std::error_code ec;
    std::filesystem::remove(file_, ec);
    return Fail("cannot close " + file_.string() + ": " + std::strerror(errno));
  }
  finished_ = true;
  return true;
}

bool DatasetWriter::WriteResultSet(const std::filesystem::path& file, const DbResultSet& result,
                                   std::string tableName, std::string* error) {
  DatasetWriter writer;
  writer.AddTable(std::move(tableName));
  bool ok = writer.SetColumns(0, result.Columns()) && writer.Open(file);
  for (size_t row = 0; ok && row < result.RowCount(); ++row) ok = writer.WriteRow(result, row);
  ok = ok && writer.Finish();
  if (!ok && error != nullptr) *error = writer.Error();
  return ok;
}

}  // namespace scr
