#include "client/CsvField.h"

namespace scr {
namespace {

bool NeedsQuotes(std::string_view value) {
  return value.empty() || value.find_first_of(",\"\r\n") != std::string_view::npos ||
         value.front() == ' ' || value.back() == ' ';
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
