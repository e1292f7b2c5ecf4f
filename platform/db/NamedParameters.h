#pragma once
// Finds the named parameters (":name") of a statement and rewrites them into a
// back end's placeholders. Quoted text ('...', "...", [...], $tag$...$tag$), comments
// (-- and /* */) and the "::" cast are left alone. A name is a letter or '_' followed
// by letters, digits and '_' (bytes of multi-byte UTF-8 characters count as letters).
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DbParam.h"

namespace scr {

enum class PlaceholderStyle {
  kQuestion,          // "?" per occurrence (ODBC)
  kNumberedQuestion,  // "?N" per distinct name (SQLite)
  kDollar,            // "$N" per distinct name (PostgreSQL)
};

struct NamedStatement {
  std::string text;                 // the statement with placeholders
  std::vector<std::string> names;   // distinct names, in order of first occurrence
  std::vector<size_t> occurrences;  // per placeholder in the text: index into names
};

NamedStatement RewriteNamedParameters(std::string_view sql, PlaceholderStyle style);

// The statement's parameter names in order of first occurrence (distinct, ignoring
// case), as written without the ':'.
std::vector<std::string> StatementParameterNames(std::string_view sql);

// For each name of the statement, the index of the parameter with that name
// (case-insensitive; the first one when several). When a name has no parameter,
// returns false and sets missing to it.
bool MatchParameters(const std::vector<std::string>& names, const DbParams& params,
                     std::vector<size_t>& indexes, std::string& missing);

}  // namespace scr
