#pragma once
// UTF-8 <-> UTF-16 for the wide ODBC functions (SQLWCHAR is 16 bits with unixODBC).
#include <sqltypes.h>

#include <string>
#include <string_view>

namespace scr {

using OdbcString = std::basic_string<SQLWCHAR>;

OdbcString ToOdbcText(std::string_view utf8);
// Appends count UTF-16 units as UTF-8; a lone surrogate becomes U+FFFD.
void AppendOdbcText(std::string& out, const SQLWCHAR* text, size_t count);
std::string FromOdbcText(const SQLWCHAR* text, size_t count);

}  // namespace scr
