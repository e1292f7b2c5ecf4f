/*
 * Stores result cells row by row in one byte buffer: offsets_ holds one entry more than there are
 * cells, starting at 0, so cell i spans data_ from offsets_[i] to offsets_[i + 1], and nulls_
 * flags each cell. Back ends append cells in row order through the Append* methods and EndRow;
 * readers turn stored values into recordset text, hexadecimal or integers.
 */
#include "platform/db/DbResultSet.h"
#include "common/Hex.h"

#include <charconv>

#include "platform/db/FieldType.h"

namespace scr {

namespace {

// Folds only ASCII A-Z; every other byte must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Copies text, turning the tokens "&l&t;" and "&g&t;" into "<" and ">".
void AppendUntokenized(std::string& out, std::string_view text) {
  // For example "&&g&t;x" copies the first '&' as it is, then turns "&g&t;" into '>', giving
  // "&>x".
  size_t pos = 0;
  while (true) {
    const size_t amp = text.find("&", pos);
    if (amp == std::string_view::npos) break;
    const std::string_view rest = text.substr(amp);
    if (rest.starts_with("&l&t;")) {
      out.append(text.data() + pos, amp - pos);
      out += '<';
      pos = amp + 5;
    } else if (rest.starts_with("&g&t;")) {
      out.append(text.data() + pos, amp - pos);
      out += '>';
      pos = amp + 5;
    } else {
      out.append(text.data() + pos, amp + 1 - pos);
      pos = amp + 1;
    }
  }
  out.append(text.data() + pos, text.size() - pos);
}

}  // namespace

void DbResultSet::Clear() {
  columns_.clear();
  rows_ = 0;
  data_.clear();
  offsets_.clear();
  nulls_.clear();
}

void DbResultSet::ClearRows() {
  rows_ = 0;
  data_.clear();
  offsets_.clear();
  nulls_.clear();
}

int DbResultSet::FindColumn(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    // The first column with a matching name wins when names repeat.
    if (EqualNoCase(columns_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

std::string DbResultSet::Text(size_t row, size_t col) const {
  const std::string_view value = Value(row, col);
  // A null reads as empty text, since its stored value is empty.
  if (!IsBinaryFieldType(columns_[col].type)) return std::string(value);
  std::string out;
  AppendHex(out, value);
  return out;
}

void DbResultSet::AppendValueText(std::string& out, size_t row, size_t col) const {
  if (IsNull(row, col)) {
    out += "null";
    return;
  }
  const int type = columns_[col].type;
  const std::string_view value = Value(row, col);
  // For example an empty non-null integer cell is written as null, an empty string cell as
  // nothing.
  if (value.empty()) {
    if (!KeepsEmptyText(type)) out += "null";
    return;
  }
  if (IsTextFieldType(type)) {
    AppendUntokenized(out, value);
  } else if (IsBinaryFieldType(type)) {
    AppendHex(out, value);
  } else {
    out += value;
  }
}

int64_t DbResultSet::AsInt64(size_t row, size_t col, int64_t fallback) const {
  if (IsNull(row, col)) return fallback;
  std::string_view text = Value(row, col);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return fallback;
  const std::string_view rest(end, static_cast<size_t>(text.data() + text.size() - end));
  // A decimal's fraction may follow; anything else means the text is no number.
  if (!rest.empty() && rest.front() != '.') return fallback;
  return value;
}

void DbResultSet::EnsureStart() {
  // The leading 0 gives the first cell its start; after it offsets_ has one entry per cell plus
  // one.
  if (offsets_.empty()) offsets_.push_back(0);
}

void DbResultSet::AppendNull() {
  EnsureStart();
  offsets_.push_back(data_.size());
  nulls_.push_back(1);
}

void DbResultSet::AppendValue(std::string_view bytes) {
  EnsureStart();
  data_.append(bytes);
  offsets_.push_back(data_.size());
  nulls_.push_back(0);
}

char* DbResultSet::AppendValueSpace(size_t n) {
  EnsureStart();
  const size_t start = data_.size();
  data_.resize(start + n);
  offsets_.push_back(data_.size());
  nulls_.push_back(0);
  return data_.data() + start;
}

// Adjusts only the last cell, so it must follow AppendValueSpace before any other Append.
void DbResultSet::ShrinkValue(size_t unused) {
  data_.resize(data_.size() - unused);
  offsets_.back() = data_.size();
}

void DbResultSet::Reserve(size_t rows, size_t bytes) {
  // cells + 1 covers the leading 0 in offsets_.
  const size_t cells = rows * columns_.size();
  offsets_.reserve(cells + 1);
  nulls_.reserve(cells);
  data_.reserve(bytes);
}

}  // namespace scr
