#pragma once
// Names the service itself writes into statements (a destination table named by a
// client, column names read from the database). A name that is a plain identifier
// goes as it is, so the database folds its letter case as usual; anything else is
// quoted, with embedded quotes doubled, so it can never become part of the SQL.
#include <string>
#include <string_view>

namespace scr {

// Letters, digits, "_", "$", "#" and bytes of non-ASCII characters, not starting
// with a digit or "$".
bool IsPlainIdentifier(std::string_view name);
// "name" with every " doubled.
std::string QuoteIdentifier(std::string_view name);
// A table name "schema.table": each dotted part as it is when plain, else quoted.
std::string TableIdentifier(std::string_view name);

}  // namespace scr
