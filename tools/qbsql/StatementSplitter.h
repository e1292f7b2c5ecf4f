#pragma once
// Cuts typed or read text into the items qbsql runs: SQL statements ended by ";"
// and backslash commands. A ";" inside a quoted text ('...', "..."), a dollar-quoted
// body ($$...$$, $tag$...$tag$) or a comment (-- to the line end, /* ... */) does
// not end a statement. A line that begins with "\" while no statement is pending
// is a command. Comments and blanks in front of a statement are dropped, so the
// statement's text begins with its first word; the ";" itself is not part of it.
#include <deque>
#include <string>
#include <string_view>

namespace scr::qbsql {

struct ScriptItem {
  enum Kind { kSql, kCommand };
  Kind kind = kSql;
  std::string text;
};

class StatementSplitter {
 public:
  // One line without its line end.
  void FeedLine(std::string_view line);
  // The next complete item, if any.
  bool Next(ScriptItem& item);
  // Whether an unfinished statement is held (more than blanks and comments, or an
  // open quote or comment).
  bool HasPending() const;
  // Hands out the unfinished statement (end of input), trimmed; false when none.
  bool TakePending(ScriptItem& item);
  // Drops the unfinished statement.
  void ClearPending() { ResetScan(); }

  // Splits a whole text; an unfinished statement at its end is the last item.
  static std::deque<ScriptItem> SplitAll(std::string_view text);

 private:
  enum class State { kNormal, kSingle, kDouble, kLineComment, kBlockComment, kDollar };
  void Scan(std::string_view line);
  void Emit();
  void ResetScan();

  std::string pending_;
  State state_ = State::kNormal;
  std::string dollarTag_;
  std::deque<ScriptItem> ready_;
};

}  // namespace scr::qbsql
