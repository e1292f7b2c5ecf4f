/*
 * Cuts a script into statements one line at a time. Comment lines are dropped, a go line stores
 * the lines gathered so far, and every other line is appended to the current statement. Store
 * keeps a statement only when it holds more than blanks, and it empties the buffer either way.
 */
#include "workbench/reports/SplitStatements.h"

#include "common/StringUtil.h"

namespace scr {
namespace {

bool IsGoLine(std::string_view trimmed) {
  if (trimmed.size() < 2 || LowerAscii(trimmed.substr(0, 2)) != "go") return false;
  if (trimmed.size() == 2) return true;
  const char next = trimmed[2];
  // Only a blank, tab or semicolon may follow, so a word that merely starts with go, such as goto,
  // stays part of the statement.
  return next == ' ' || next == '\t' || next == ';';
}

void Store(std::string& statement, std::vector<std::string>& statements) {
  if (!TrimView(statement).empty()) statements.push_back(std::move(statement));
  statement.clear();
}

}  // namespace

std::vector<std::string> SplitStatements(std::string_view text) {
  std::vector<std::string> statements;
  std::string current;
  bool empty = true;
  std::vector<std::string> lines = Split(text, "\n");
  // The text's final line break leaves an empty last piece. Dropping it keeps the last statement
  // from ending in an extra line break.
  if (lines.back().empty()) lines.pop_back();  // after the last line break
  for (std::string_view line : lines) {
    // CRLF line ends lose their carriage return, so "go\r" still counts as a go line.
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view trimmed = TrimView(line);
    if (trimmed.starts_with("--")) continue;
    if (IsGoLine(trimmed)) {
      Store(current, statements);
      empty = true;
      continue;
    }
    // The flag, rather than current.empty(), decides the separator, so a leading blank line keeps
    // its line break.
    if (!empty) current += '\n';
    current += line;
    empty = false;
  }
  Store(current, statements);
  return statements;
}

}  // namespace scr
