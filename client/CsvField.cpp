#include "client/CsvField.h"

#include <array>

namespace scr {
namespace {

// One look-up per byte: find_first_of with a set of four calls memchr for every byte.
constexpr auto kQuoteTriggers = [] {
  std::array<bool, 256> table{};
  for (const unsigned char c : {',', '"', '\r', '\n'}) table[c] = true;
  return table;
}();

bool NeedsQuotes(std::string_view value) {
  if (value.empty() || value.front() == ' ' || value.back() == ' ') return true;
  for (const char c : value) {
    if (kQuoteTriggers[static_cast<unsigned char>(c)]) return true;
  }
  return false;
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view value) {
  if (!NeedsQuotes(value)) {
    out.append(value);
    return;
  }
  out += '"';
  for (const char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string CsvField(std::string_view value) {
  std::string field;
  AppendCsvField(field, value);
  return field;
}

}  // namespace scr
