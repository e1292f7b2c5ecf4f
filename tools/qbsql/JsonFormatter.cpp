/*
 * Writes results as a JSON array with one object per row. The writer takes the unique keys once,
 * from the first batch, and opens the array then; End closes it, even when no batch came. Value
 * chooses a bare number, true/false or a quoted string from the column's field type and its text.
 */
#include "tools/qbsql/JsonFormatter.h"

#include <cstdio>
#include <set>

#include "common/JsonText.h"
#include "common/StringUtil.h"
#include "platform/db/FieldType.h"
#include "tools/qbsql/DisplayWidth.h"

namespace scr::qbsql {

std::string JsonFormatter::Quote(std::string_view text) {
  return JsonQuote(text);
}

// Follows JSON's grammar: a leading zero stands alone, so 007 fails, and a dot or exponent must be
// followed by digits; -1.5e+3 passes, while 1. and +1 fail.
bool JsonFormatter::IsJsonNumber(std::string_view text) {
  size_t pos = 0;
  const auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  if (pos < text.size() && text[pos] == '-') ++pos;
  if (!digit(pos)) return false;
  if (text[pos] == '0') {
    ++pos;
  } else {
    while (digit(pos)) ++pos;
  }
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    if (!digit(pos)) return false;
    while (digit(pos)) ++pos;
  }
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (!digit(pos)) return false;
    while (digit(pos)) ++pos;
  }
  return pos == text.size();
}

std::string JsonFormatter::Value(std::string_view text, int type) {
  if (IsNumericType(type)) {
    // Numeric text is trimmed, so " 42 " gives 42; text that is still no JSON number, such as NaN,
    // falls through to a quoted string.
    const std::string_view number = TrimView(text);
    if (IsJsonNumber(number)) return std::string(number);
  } else if (type == kFtBoolean) {
    const std::string_view flag = TrimView(text);
    if (IEquals(flag, "true") || flag == "1") return "true";
    if (IEquals(flag, "false") || flag == "0") return "false";
  }
  return Quote(text);
}

std::vector<std::string> JsonFormatter::Keys(const ResultTable& table) {
  std::vector<std::string> keys;
  std::set<std::string> seen;
  for (const auto& column : table.Columns()) {
    std::string key = column.name;
    // Suffixes count from 2 and skip keys already taken: columns a, a, a_2 give a, a_2, a_2_2.
    for (int n = 2; seen.count(key) != 0; ++n) key = column.name + "_" + std::to_string(n);
    seen.insert(key);
    keys.push_back(Quote(key));
  }
  return keys;
}

namespace {

class JsonRowWriter : public RowWriter {
 public:
  explicit JsonRowWriter(std::ostream& out) : out_(out) {}

  void Rows(const ResultTable& table) override {
    if (!started_) {
      keys_ = JsonFormatter::Keys(table);
      out_ << '[';
      started_ = true;
    }
    const size_t columns = table.ColumnCount();
    for (size_t r = 0; r < table.RowCount(); ++r, ++rows_) {
      // The first row follows the bracket on a new line and later rows follow a comma, so each
      // object sits on its own line.
      out_ << (rows_ == 0 ? "\n{" : ",\n{");
      for (size_t c = 0; c < columns; ++c) {
        if (c > 0) out_.put(',');
        out_ << keys_[c] << ':';
        if (table.IsNull(r, c)) {
          out_ << "null";
        } else {
          out_ << JsonFormatter::Value(table.Text(r, c), table.Column(c).type);
        }
      }
      out_ << '}';
    }
  }

  void End() override {
    if (!started_) out_ << '[';
    // An empty result becomes [] on one line; otherwise the closing bracket gets a line of its
    // own.
    out_ << (rows_ == 0 ? "]\n" : "\n]\n");
  }

 private:
  std::ostream& out_;
  std::vector<std::string> keys_;
  bool started_ = false;
  size_t rows_ = 0;
};

}  // namespace

std::unique_ptr<RowWriter> JsonFormatter::StartRows(std::ostream& out) const {
  return std::make_unique<JsonRowWriter>(out);
}

}  // namespace scr::qbsql
