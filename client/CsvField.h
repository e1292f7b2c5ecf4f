#pragma once
// The one CSV field rule of the client programs (RFC 4180): a field is quoted when
// it is empty or holds a comma, a double quote, CR or LF, or begins or ends with a
// blank; a double quote inside is doubled. Writers put a null as an empty unquoted
// field, so a null and an empty text stay apart.
#include <string>
#include <string_view>

namespace scr {

void AppendCsvField(std::string& out, std::string_view value);
// One field as written (never null).
std::string CsvField(std::string_view value);

}  // namespace scr
